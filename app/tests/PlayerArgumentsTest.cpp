/*
 * Runs ParsePlayerArguments on a table of command lines, one row per case. Each row gives the
 * expected container, the exit code and the start of the text. The single parameterised test
 * compares the text by prefix only, and it checks separately that the text is empty exactly when
 * the row's start is empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/PlayerArguments.h"

namespace {

// textStart is only the beginning of the expected text, so the rows need not repeat the whole
// usage text.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> container;
    std::optional<int> exitCode;
    std::string textStart;

    // Gives gtest the row's name when it prints a failing parameter.
    friend void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }
};

class PlayerArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(PlayerArgumentsTest, GiveTheFileOrTheTextAndExitCode) {
    const app::PlayerArguments parsed = app::ParsePlayerArguments(GetParam().arguments);

    EXPECT_EQ(parsed.container, GetParam().container);
    EXPECT_EQ(parsed.exitCode, GetParam().exitCode);
    // substr takes at most as many characters as the expected start has, so a shorter text fails
    // here.
    EXPECT_EQ(parsed.text.substr(0, GetParam().textStart.size()), GetParam().textStart);
    // An empty textStart is a prefix of any text, so this line is what makes the rows without text
    // demand none.
    EXPECT_EQ(parsed.text.empty(), GetParam().textStart.empty());
}

// The expected paths of the relative rows are built on the current directory, read once at
// start-up. absolute resolves against the same directory.
const std::string kHere = std::filesystem::current_path().string();

// The lambda names each case after its row, for example
// CommandLines/PlayerArgumentsTest.GiveTheFileOrTheTextAndExitCode/Help, so the names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, PlayerArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"Nothing", {}, std::nullopt, std::nullopt, ""},
        ArgumentsCase{"FullPath", {"/games/music.big"}, "/games/music.big", std::nullopt, ""},
        ArgumentsCase{
            "RelativePath", {"sub/music.big"}, kHere + "/sub/music.big", std::nullopt, ""},
        ArgumentsCase{"BlanksAndQuotes", {"/a b/\"x\".big"}, "/a b/\"x\".big", std::nullopt, ""},
        ArgumentsCase{"DashAloneIsAName", {"-"}, kHere + "/-", std::nullopt, ""},
        ArgumentsCase{"NameAfterDoubleDash", {"--", "--help"}, kHere + "/--help", std::nullopt, ""},
        ArgumentsCase{"Help", {"--help"}, std::nullopt, 0, "Usage: kestrin [FILE]\n"},
        ArgumentsCase{"HelpAfterAFile", {"/x.big", "--help"}, std::nullopt, 0, "Usage: "},
        ArgumentsCase{"Version", {"--version"}, std::nullopt, 0, "kestrin " KESTRIN_VERSION "\n"},
        ArgumentsCase{"UnknownOption",
                      {"-v"},
                      std::nullopt,
                      2,
                      "kestrin: unknown option '-v'\nTry 'kestrin --help' for more information.\n"},
        ArgumentsCase{"TwoFiles",
                      {"/a.big", "/b.big"},
                      std::nullopt,
                      2,
                      "kestrin: one FILE at a time, not '/b.big' as well\n"},
        ArgumentsCase{"EmptyName", {""}, std::nullopt, 2, "kestrin: FILE is empty\n"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& row) { return std::string(row.param.name); });

}  // namespace
