// Test packs: real zip archives written by Info-ZIP's `zip`, each entry
// encrypted with traditional zip encryption under the pack password unless
// the entry asks for no encryption or for a different password. A CTestPack
// builds its archive in a fresh temporary directory and removes that
// directory when it is destroyed.
//
//   CTestPack pack({{"textures/sky.png", pngBytes},
//                   {"models/camera.ani", text, STestPackEntry::Stored}});
//   ASSERT_TRUE(pack.Ok());
//   ASSERT_TRUE(CPackReader::Init(pack.Path().c_str()));
//
// Entries are added in the order given, so the central directory lists them
// in that order. The password is handed to the `zip` child process only; it
// never appears in any message.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

struct STestPackEntry
{
    enum EMethod
    {
        Deflated,  // asked of zip; it still stores data that does not shrink
        Stored,
    };
    enum EKey
    {
        PackKey,   // the build-time pack password
        NoKey,     // not encrypted at all
        OtherKey,  // encrypted under a password that is not the pack's
    };

    std::string m_sName;   // entry name: '/'-separated, relative, no ".."
    std::string m_sBytes;  // content, any bytes
    EMethod m_eMethod = Deflated;
    EKey m_eKey = PackKey;
};

class CTestPack
{
public:
    explicit CTestPack(const std::vector<STestPackEntry>& entries);
    // Spares CTestPack({{"a", "b"}}) from being read as vector(first, last).
    CTestPack(std::initializer_list<STestPackEntry> entries)
        : CTestPack(std::vector<STestPackEntry>(entries)) {}
    ~CTestPack();
    CTestPack(const CTestPack&) = delete;
    CTestPack& operator=(const CTestPack&) = delete;

    // True when the archive was written; Error() says why not.
    bool Ok() const { return m_bOk; }
    const std::string& Error() const { return m_sError; }
    // Path of the archive (inside the temporary directory).
    const std::string& Path() const { return m_sPath; }

private:
    bool _Build(const std::vector<STestPackEntry>& entries);
    bool _AddEntry(const STestPackEntry& entry);

    std::string m_sDir;
    std::string m_sPath;
    std::string m_sError;
    bool m_bOk;
};
