// CShareGroup: the OpenGL objects that one group of contexts holds in common
// (contexts made to share their objects, or one context alone), each kept by
// the pack it came from and its entry name, with ASCII case folded, and
// counted by the scene directors that use it. Every view's director asks its
// group first, so views whose contexts share draw from one upload.
#pragma once

#include <string>
#include <vector>

class CShareGroup
{
public:
    enum EKind
    {
        kTexture,
        kBuffer,
        kKinds
    };

    CShareGroup();
    ~CShareGroup();
    CShareGroup(const CShareGroup&) = delete;
    CShareGroup& operator=(const CShareGroup&) = delete;

    // The object made from that entry of the open pack: true with one more
    // reference taken, false when the group has none.
    bool Acquire(EKind kind, const char* name, unsigned int* object);
    // A new object for that entry, with its first reference. Object 0 stands
    // for an entry that cannot be made into one (an undecodable image).
    void Add(EKind kind, const char* name, unsigned int object);
    // One reference to the entry's object given back; the last deletes the
    // object, so a context of the group must be current. An object the group
    // does not hold under that name is deleted at once, as its owner's own.
    void Release(EKind kind, const char* name, unsigned int object);
    // Whether the group holds the entry of the open pack.
    bool Holds(EKind kind, const char* name) const;

    // Objects held now, and made (Add) since the group began.
    size_t Held(EKind kind) const;
    int Made(EKind kind) const { return m_nMade[kind]; }

    // Every group of the process, in the order they were made.
    static const std::vector<CShareGroup*>& Groups();

private:
    struct SEntry
    {
        EKind m_nKind;
        std::string m_Key;  // pack identity, then the folded entry name
        unsigned int m_nObject;
        int m_nRefs;
    };
    std::vector<SEntry> m_Entries;
    int m_nMade[kKinds] = {0, 0};
};
