// The man page and --help describe the same options: every option that
// --help lists has an entry of its own in the page's OPTIONS, and every entry
// there is an option of --help. Both are read generically, so an option
// added later to one and not the other fails here.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"

#include "support/KestruneProgram.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace
{
// Options compare without their dashes: every option takes one or two.
std::string Bare(const std::string& option)
{
    return option.substr(option.find_first_not_of('-'));
}

bool IsOption(const std::string& word)
{
    return word.size() > 1 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[word.find_first_not_of('-')]));
}

// --help's option lines start "  -": the options are the first words of the
// comma-separated pieces that begin with a dash ("-root, --root",
// "-install, -noinstall, -visual V, -mono").
std::set<std::string> HelpOptions(const std::string& help)
{
    std::set<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("  -", 0) != 0)
            continue;
        std::istringstream pieces(line);
        for (std::string piece; std::getline(pieces, piece, ',');)
        {
            std::istringstream words(piece);
            std::string first;
            if (words >> first && IsOption(first))
                options.insert(Bare(first));
        }
    }
    return options;
}

// The page's OPTIONS section: the tag line after each .TP, its font escapes
// taken out and "\-" read as a dash.
std::set<std::string> PageOptions(const std::string& page)
{
    std::set<std::string> options;
    std::istringstream lines(page);
    bool inOptions = false, tag = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(".SH", 0) == 0)
            inOptions = line == ".SH OPTIONS";
        else if (inOptions && line.rfind(".TP", 0) == 0)
            tag = true;
        else if (tag)
        {
            tag = false;
            line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), " ");
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            std::istringstream words(std::regex_replace(line, std::regex(","), " "));
            for (std::string word; words >> word;)
                if (IsOption(word))
                    options.insert(Bare(word));
        }
    }
    return options;
}
}  // namespace

TEST(ManPage, DescribesEveryOptionOfHelpAndNoOther)
{
    CChildProcess help({KestruneProgram(), "--help"});
    ASSERT_EQ(help.Wait(10), 0);
    const std::set<std::string> fromHelp = HelpOptions(help.Stdout());
    const std::string page = ReadFileBytes(KESTRUNE_MAN_PAGE);
    const std::set<std::string> fromPage = PageOptions(page);
    // The readers find what they should (a page or a help text that changed
    // its form would give empty sets that agree).
    for (const char* option : {"root", "geometry", "install", "mono", "no-sound", "battery-fps", "h", "help"})
    {
        EXPECT_EQ(fromHelp.count(option), 1u) << option;
        EXPECT_EQ(fromPage.count(option), 1u) << option;
    }
    for (const std::string& option : fromHelp)
        EXPECT_EQ(fromPage.count(option), 1u) << "--help lists " << option << ", the man page's OPTIONS do not";
    for (const std::string& option : fromPage)
        EXPECT_EQ(fromHelp.count(option), 1u) << "the man page has " << option << ", --help does not";

    // A dated title line: .TH NAME SECTION "DATE" ...
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(^\.TH KESTRUNE 6x "\d{4}-\d{2}-\d{2}")"))) << page.substr(0, 80);
}
