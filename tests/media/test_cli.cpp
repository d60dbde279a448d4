// kestrune-media as users run it: reproducible generation, packing a
// folder, listing and reading entries, and one-line errors.
#include "media/MediaFiles.h"

#include "resources/PackPassword.h"
#include "resources/PackReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace mediatest;

namespace
{
// A fresh folder for one test, deleted with all its contents by the destructor. Pass it by
// reference, since the destructor of a copy would delete the folder too early.
class CTempDir
{
public:
    CTempDir()
    {
        // mkdtemp rewrites the X's in place, so the template must be a writable array. On failure
        // the path stays empty and the destructor deletes nothing.
        char tmpl[] = "/tmp/kestrune-media-test-XXXXXX";
        m_sPath = mkdtemp(tmpl) ? tmpl : "";
    }
    ~CTempDir()
    {
        if (!m_sPath.empty())
            std::system(("rm -rf '" + m_sPath + "'").c_str());
    }
    // Binds tighter than +, so commands can be joined around it without parentheses.
    std::string operator/(const std::string& name) const { return m_sPath + "/" + name; }

private:
    std::string m_sPath;
};

// Returns the bytes unchanged; a file that cannot be opened gives an empty string, the same as an
// empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream closes at the end of the statement, so the bytes are written out before a
// tool runs.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the tool with arguments; returns its exit status.
int RunTool(const std::string& args, const CTempDir& dir, std::string* out = nullptr, std::string* err = nullptr)
{
    // Every run overwrites the same two files in dir, so their text must be read before the next
    // run. Callers quote the paths inside args themselves.
    std::string cmd = "'" + Tool() + "' " + args + " >'" + dir / "stdout" + "' 2>'" + dir / "stderr" + "'";
    int rc = std::system(cmd.c_str());
    if (out)
        *out = ReadFile(dir / "stdout");
    if (err)
        *err = ReadFile(dir / "stderr");
    // std::system returns a wait status, not the exit code. A tool ended by a signal gives -1,
    // which cannot pass for success.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Starts with a space so that it can follow the last argument directly.
const char* const Quick = " --grid 129 --faces 4000 --quick";
}

TEST(MediaTool, SameSeedGivesTheSameBytesAndAnotherSeedAnotherPack)
{
    CTempDir dir;
    ASSERT_EQ(RunTool("generate '" + dir / "a.dat" + "' --seed 7" + Quick, dir), 0);
    ASSERT_EQ(RunTool("generate '" + dir / "b.dat" + "' --seed 7" + Quick, dir), 0);
    ASSERT_EQ(RunTool("generate '" + dir / "c.dat" + "' --seed 8" + Quick, dir), 0);
    std::string a = ReadFile(dir / "a.dat");
    // Two packs that could not be read would both be empty and compare equal, hence the size check
    // first.
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == ReadFile(dir / "b.dat")) << "two runs with one seed differ";
    EXPECT_FALSE(a == ReadFile(dir / "c.dat")) << "the seed changes nothing";
}

TEST(MediaTool, PacksAFolderThatListAndCatAndTheReaderRead)
{
    CTempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir / "in/textures" + "'").c_str()), 0);
    // The length is explicit because the literal holds zero bytes: 3 + 5 + 1 + 6 = 15, the size
    // the listing must show.
    const std::string binary("\x00\x01\xff zero\x00 bytes", 15);
    WriteFile(dir / "in/textures/a.png", binary);
    WriteFile(dir / "in/readme.txt", "hello");
    WriteFile(dir / "in/empty", "");
    ASSERT_EQ(RunTool("pack '" + dir / "in" + "' '" + dir / "own.dat" + "'", dir), 0);

    std::string out;
    ASSERT_EQ(RunTool("list '" + dir / "own.dat" + "'", dir, &out), 0);
    EXPECT_NE(out.find("15  textures/a.png"), std::string::npos) << out;
    EXPECT_NE(out.find("5  readme.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("0  empty"), std::string::npos) << out;
    // The entry was packed in lower case, so this also needs a lookup that ignores case.
    ASSERT_EQ(RunTool("cat '" + dir / "own.dat" + "' TEXTURES/A.PNG", dir, &out), 0);
    EXPECT_EQ(out, binary);

    std::string unzip = std::string("unzip -tqq -P ") + PackPassword() + " '" + dir / "own.dat" + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(unzip.c_str()), 0) << "unzip rejected a packed folder";
    ASSERT_TRUE(CPackReader::Init((dir / "own.dat").c_str()));
    std::unique_ptr<IData> d = CPackReader::LoadData("readme.txt");
    ASSERT_TRUE(d);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->GetData()), d->GetSize()), "hello");
    CPackReader::Done();
}

TEST(MediaTool, BadPathsAndUnreadablePacksGiveOneLineAndFail)
{
    CTempDir dir;
    WriteFile(dir / "notazip.dat", "this is not a zip archive");
    ASSERT_EQ(std::system(("mkdir '" + dir / "one" + "'").c_str()), 0);
    WriteFile(dir / "one/file.txt", "x");
    // A valid pack, so that asking it for no/such/entry fails on the name alone.
    ASSERT_EQ(RunTool("pack '" + dir / "one" + "' '" + dir / "dummy.dat" + "'", dir), 0);
    const std::string cases[] = {
        "list '" + dir / "missing.dat" + "'",
        "list '" + dir / "notazip.dat" + "'",
        "list '" + dir / "" + "'",
        "cat '" + dir / "missing.dat" + "' models/canyon.smd",
        "cat '" + dir / "dummy.dat" + "' no/such/entry",
        "pack '" + dir / "no-such-folder" + "' '" + dir / "x.dat" + "'",
        "pack '" + dir / "notazip.dat" + "' '" + dir / "x.dat" + "'",
        "generate '" + dir / "no-such-folder/x.dat" + "'" + Quick,
        "generate '" + dir / "x.dat" + "' --seed banana",
    };
    for (const std::string& args : cases)
    {
        std::string err;
        EXPECT_NE(RunTool(args, dir, nullptr, &err), 0) << args;
        // Must come before the newline check: on an empty string find gives npos and size() - 1
        // wraps to the same value, so silence would pass as one line.
        ASSERT_FALSE(err.empty()) << args;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << args << ": " << err;
    }
}
