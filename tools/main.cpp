// kestrune-media: builds and inspects media packs.
//   kestrune-media generate OUT.dat [--seed N]   the complete generated pack
//   kestrune-media pack DIR OUT.dat              a pack of a folder's files
//   kestrune-media list PACK                     entries with their sizes
//   kestrune-media cat PACK NAME                 one entry's bytes to stdout
//   kestrune-media relief OUT.png [--seed N]     a top-down map of the canyon
// Errors print one line on standard error and exit non-zero.
#include "resources/PackPassword.h"
#include "resources/PackReader.h"
#include "tools/pack/MediaPack.h"
#include "tools/pack/ZipWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <string>
#include <vector>

namespace
{
const char* const Usage =
    "usage: kestrune-media generate OUT.dat [--seed N]\n"
    "       kestrune-media pack DIR OUT.dat\n"
    "       kestrune-media list PACK\n"
    "       kestrune-media cat PACK NAME\n"
    "       kestrune-media relief OUT.png [--seed N] [--size N]\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "kestrune-media: %s\n", message.c_str());
    return 1;
}

// Exit code 2 marks a wrong command line; Fail's 1 marks a command that could not do its work.
int UsageError()
{
    std::fputs(Usage, stderr);
    return 2;
}

// Accepts a decimal number that fills the whole string and lies in [lo, hi], both ends included.
// *out is written on success only.
bool ParseInt(const char* text, long lo, long hi, long* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // For an empty string strtol leaves end at the terminator, so *end alone would let it pass as
    // 0; *text catches that. "12x" stops at the x and is refused.
    if (!*text || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

int Generate(const std::vector<std::string>& args, const gen::SMediaOptions& options)
{
    if (args.size() != 1)
        return UsageError();
    // All entries are built in memory before the output file is opened.
    std::vector<SPackEntry> entries = gen::GenerateMedia(options);
    if (!WritePackFile(args[0].c_str(), entries, PackPassword()))
        return Fail("cannot write " + args[0]);
    return 0;
}

int Pack(const std::vector<std::string>& args)
{
    namespace fs = std::filesystem;
    if (args.size() != 2)
        return UsageError();
    std::error_code ec;
    fs::path root(args[0]);
    if (!fs::is_directory(root, ec))
        return Fail(args[0] + " is not a folder");
    std::vector<std::string> names;
    // Names are stored relative to the root with forward slashes: DIR/textures/a.png becomes
    // textures/a.png. An iterator that fails to advance turns into the end iterator, so ec has to
    // be looked at after the loop to tell a broken walk from a finished one.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            names.push_back(fs::relative(it->path(), root, ec).generic_string());
    if (ec)
        return Fail("cannot read folder " + args[0]);
    if (names.empty())
        return Fail(args[0] + " holds no files");
    // Directory order is unspecified; sorting gives the same folder the same entry order on every
    // run.
    std::sort(names.begin(), names.end());
    std::vector<SPackEntry> entries;
    for (const std::string& name : names)
    {
        // The length counts the whole relative path in bytes, folders included: 255 passes, 256
        // does not.
        if (name.size() >= 256)
            return Fail("name too long for a pack entry: " + name);
        std::ifstream in(root / name, std::ios::binary);
        SPackEntry e{name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
        // A file that could not be opened has its fail bit set without the end-of-file bit, which
        // this catches. An empty file passes and becomes an entry of zero bytes.
        if (!in.good() && !in.eof())
            return Fail("cannot read " + (root / name).string());
        entries.push_back(std::move(e));
    }
    if (!WritePackFile(args[1].c_str(), entries, PackPassword()))
        return Fail("cannot write " + args[1]);
    return 0;
}

// On success the open pack lives in CPackReader's static state, which is why List and Cat get no
// handle back and go through CPackReader themselves.
bool OpenPack(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && CPackReader::Init(path.c_str());
}

int List(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError();
    if (!OpenPack(args[0]))
        return Fail("cannot open pack " + args[0]);
    // The names are gathered before the first LoadData call, so the walk over the archive does not
    // depend on what loading does to the shared handle's current entry.
    std::vector<std::string> names;
    for (int rc = unzGoToFirstFile(CPackReader::m_Zip); rc == UNZ_OK; rc = unzGoToNextFile(CPackReader::m_Zip))
    {
        char name[1024];
        unz_file_info info;
        if (unzGetCurrentFileInfo(CPackReader::m_Zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Fail("cannot read the entries of " + args[0]);
        names.push_back(name);
    }
    // Each entry is read whole, so a listing also proves the pack opens.
    for (const std::string& name : names)
    {
        std::unique_ptr<IData> data = CPackReader::LoadData(name.c_str());
        if (!data)
            return Fail("cannot read entry " + name + " of " + args[0]);
        std::printf("%10d  %s\n", data->GetSize(), name.c_str());
    }
    CPackReader::Done();
    return 0;
}

int Cat(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return UsageError();
    if (!OpenPack(args[0]))
        return Fail("cannot open pack " + args[0]);
    std::unique_ptr<IData> data = CPackReader::LoadData(args[1].c_str());
    // The pack is closed before the data is used, so what LoadData returns must not depend on the
    // open archive. Closing here also covers the path where the entry is not found.
    CPackReader::Done();
    if (!data)
        return Fail("no readable entry " + args[1] + " in " + args[0]);
    // Standard output carries the entry's bytes alone; messages go to standard error, so the
    // output can be redirected into a file. A short count means the write failed.
    if (std::fwrite(data->GetData(), 1, static_cast<size_t>(data->GetSize()), stdout) != static_cast<size_t>(data->GetSize()))
        return Fail("cannot write to standard output");
    return 0;
}

int Relief(const std::vector<std::string>& args, const gen::SMediaOptions& options, int size)
{
    if (args.size() != 1)
        return UsageError();
    std::vector<uint8_t> png = gen::RenderRelief(options, size);
    std::ofstream out(args[0], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A stream that failed to open stays failed through the write, so this check covers opening as
    // well.
    if (!out)
        return Fail("cannot write " + args[0]);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return UsageError();
    const std::string command = argv[1];
    gen::SMediaOptions options;
    long size = 1024;
    // One table serves all commands: options are parsed and range-checked before the command is
    // looked at, and a command ignores those it has no use for. "grid", "faces", "quick" and
    // "verbose" work too, though the usage text leaves them out.
    static const option s_Options[] = {
        {"seed", required_argument, nullptr, 's'},
        {"grid", required_argument, nullptr, 'g'},
        {"faces", required_argument, nullptr, 'f'},
        {"size", required_argument, nullptr, 'z'},
        {"quick", no_argument, nullptr, 'q'},
        {"verbose", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    // Scanning starts behind the command word in argv[1], so that word does not end up among the
    // operands.
    optind = 2;
    int c;
    long v;
    while ((c = getopt_long(argc, argv, "", s_Options, nullptr)) != -1)
    {
        switch (c)
        {
        case 's':
            // The upper bound is the largest value a 32-bit long holds, so the range is the same
            // where long is that narrow.
            if (!ParseInt(optarg, 0, 0x7FFFFFFF, &v))
                return Fail(std::string("bad seed: ") + optarg);
            options.seed = static_cast<uint32_t>(v);
            break;
        // v - 1 must be a power of two, which shares no bit with the number below it: 513 gives
        // 512 & 511 = 0, while 500 gives 499 & 498 = 498 and is refused.
        case 'g':
            // Smaller grids (129, 257, 513) make quick packs for tests.
            if (!ParseInt(optarg, 65, 1025, &v) || ((v - 1) & (v - 2)) != 0)
                return Fail(std::string("bad grid size (2^k + 1 from 65 to 1025): ") + optarg);
            options.gridSize = static_cast<int>(v);
            break;
        case 'f':
            if (!ParseInt(optarg, 1000, 150000, &v))
                return Fail(std::string("bad face budget: ") + optarg);
            options.maxFaces = static_cast<int>(v);
            break;
        case 'z':
            if (!ParseInt(optarg, 64, 4096, &v))
                return Fail(std::string("bad image size: ") + optarg);
            size = v;
            break;
        case 'q':
            // Small images: a fast, complete pack for tests.
            options.textureDivisor = 4;
            break;
        case 'v':
            options.verbose = true;
            break;
        // An unknown option or a missing value lands here; getopt_long has by then printed its own
        // message.
        default:
            return UsageError();
        }
    }
    // GNU getopt_long moves operands behind the options, so "OUT.dat --seed 5" leaves OUT.dat
    // here. Each command checks the count for itself.
    std::vector<std::string> args(argv + optind, argv + argc);
    if (command == "generate")
        return Generate(args, options);
    if (command == "pack")
        return Pack(args);
    if (command == "list")
        return List(args);
    if (command == "cat")
        return Cat(args);
    if (command == "relief")
        return Relief(args, options, static_cast<int>(size));
    return UsageError();
}
