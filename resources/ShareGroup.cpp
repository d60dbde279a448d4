// The share groups' objects: found by pack entry, counted by their users,
// deleted with the last of them.
#define GL_GLEXT_PROTOTYPES
#include "resources/ShareGroup.h"

#include "resources/ImageCache.h"
#include "resources/PackReader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

namespace
{
std::vector<CShareGroup*>& AllGroups()
{
    static std::vector<CShareGroup*> s_Groups;
    return s_Groups;
}

void DeleteObject(CShareGroup::EKind kind, unsigned int object)
{
    if (object == 0)
        return;
    GLuint name = object;
    if (kind == CShareGroup::kTexture)
        glDeleteTextures(1, &name);
    else
        glDeleteBuffers(1, &name);
}
}  // namespace

CShareGroup::CShareGroup()
{
    AllGroups().push_back(this);
}

CShareGroup::~CShareGroup()
{
    std::vector<CShareGroup*>& groups = AllGroups();
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
    // A group that goes may have been the last one waiting for an image.
    PruneDecodedImages();
}

const std::vector<CShareGroup*>& CShareGroup::Groups()
{
    return AllGroups();
}

bool CShareGroup::Acquire(EKind kind, const char* name, unsigned int* object)
{
    const std::string key = CPackReader::EntryKey(name);
    for (SEntry& e : m_Entries)
        if (e.m_nKind == kind && e.m_Key == key)
        {
            ++e.m_nRefs;
            *object = e.m_nObject;
            return true;
        }
    return false;
}

void CShareGroup::Add(EKind kind, const char* name, unsigned int object)
{
    m_Entries.push_back(SEntry{kind, CPackReader::EntryKey(name), object, 1});
    ++m_nMade[kind];
}

void CShareGroup::Release(EKind kind, const char* name, unsigned int object)
{
    const std::string key = CPackReader::EntryKey(name);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        SEntry& e = m_Entries[i];
        if (e.m_nKind != kind || e.m_nObject != object || e.m_Key != key)
            continue;
        if (--e.m_nRefs > 0)
            return;
        m_Entries.erase(m_Entries.begin() + static_cast<long>(i));
        break;
    }
    DeleteObject(kind, object);
}

bool CShareGroup::Holds(EKind kind, const char* name) const
{
    const std::string key = CPackReader::EntryKey(name);
    for (const SEntry& e : m_Entries)
        if (e.m_nKind == kind && e.m_Key == key)
            return true;
    return false;
}

size_t CShareGroup::Held(EKind kind) const
{
    return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                             [kind](const SEntry& e) { return e.m_nKind == kind; }));
}
