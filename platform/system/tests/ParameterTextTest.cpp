/*
 * Checks how a parameter text splits into arguments and how a name is escaped for use between
 * quotes. Table rows fix the splitting rules and the exact escaped forms, and each escaped name
 * must also split back to itself. A seeded random round trip then builds whole -wave and -= texts
 * from names rich in quotes, backslashes and blanks.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/system/ParameterText.h"

namespace {

using Arguments = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string text;
    Arguments expected;

    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheArgumentsOfTheWindowsRules) {
    EXPECT_EQ(platform::SplitCommandLine(GetParam().text), GetParam().expected);
}

// In these rows a quote outside quoting opens it and the next one closes it, so x"y z"w glues into
// xy zw. Inside quoting a doubled quote is one literal quote. An unclosed quote runs to the end,
// and only blanks and tabs separate arguments, never newlines.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"PlayFormText",
                  R"(-wave "temp.asf" -="temp.wav")",
                  {"-wave", "temp.asf", "-=temp.wav"}},
        SplitCase{"EmptyText", "", {}}, SplitCase{"OnlyBlanksAndTabs", " \t  ", {}},
        SplitCase{"BlanksAndTabsSeparate", " a \t b  ", {"a", "b"}},
        SplitCase{"QuotedBlanksStayInside", R"("a b" c)", {"a b", "c"}},
        SplitCase{"QuotedAndPlainPiecesGlue", R"(x"y z"w)", {"xy zw"}},
        SplitCase{"EmptyQuotedPairIsAnArgument", R"("" a "")", {"", "a", ""}},
        SplitCase{"BackslashesAloneAreLiteral", R"(a\\b\c d\)", {R"(a\\b\c)", R"(d\)"}},
        SplitCase{"EvenBackslashesBeforeQuoteHalveAndToggle", R"(a\\"b c")", {R"(a\b c)"}},
        SplitCase{
            "OddBackslashesBeforeQuoteGiveLiteralQuote", R"(a\"b \\\"c)", {R"(a"b)", R"(\"c)"}},
        SplitCase{"DoubledQuoteInsideQuotesIsLiteral", R"("a""b" c)", {R"(a"b)", "c"}},
        SplitCase{"DoubledQuoteOutsideQuotesIsNothing", R"(a""b)", {"ab"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", R"("a b)", {"a b"}},
        SplitCase{"NewlineIsNoSeparator", "a\nb", {"a\nb"}},
        SplitCase{"NonAsciiBytesPassThrough",
                  "\"\xC3\xA9t\xE9 \xE2\x99\xAA\" \xFF",
                  {"\xC3\xA9t\xE9 \xE2\x99\xAA", "\xFF"}}),
    [](const ::testing::TestParamInfo<SplitCase>& row) { return std::string(row.param.name); });

// A name placed between quotes after escaping comes back exactly from the split.
std::string QuotedArgument(const std::string& name) {
    // The name comes back unchanged only if escaping handles every quote and every backslash run
    // that reaches a quote, including the closing one added here.
    return "\"" + platform::EscapeForQuotes(name) + "\"";
}

struct EscapeCase {
    const char* name;
    std::string original;
    std::string escaped;

    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class EscapeForQuotesTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeForQuotesTest, EscapesOnlyWhatWouldChangeTheSplit) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(platform::EscapeForQuotes(c.original), c.escaped);
    // The quoted escaped form must split into exactly one argument equal to the original, even
    // when the original is empty.
    EXPECT_EQ(platform::SplitCommandLine(QuotedArgument(c.original)), Arguments{c.original});
}

// From the rows, say "hi".wav becomes say \"hi\".wav. An empty name stays empty, and once quoted
// it gives "", which splits into one empty argument.
INSTANTIATE_TEST_SUITE_P(
    Names, EscapeForQuotesTest,
    ::testing::Values(EscapeCase{"PlainName", "temp.wav", "temp.wav"},
                      EscapeCase{"BlanksAndTabs", "my music\tfile.wav", "my music\tfile.wav"},
                      EscapeCase{"InnerBackslashes", R"(a\b\\c.wav)", R"(a\b\\c.wav)"},
                      EscapeCase{"NonAscii", "/tmp/m\xC3\xBAsica.wav", "/tmp/m\xC3\xBAsica.wav"},
                      EscapeCase{"Quote", R"(say "hi".wav)", R"(say \"hi\".wav)"},
                      EscapeCase{"BackslashBeforeQuote", R"(a\"b)", R"(a\\\"b)"},
                      EscapeCase{"TrailingBackslashes", R"(dir\\)", R"(dir\\\\)"},
                      EscapeCase{"EmptyName", "", ""}),
    [](const ::testing::TestParamInfo<EscapeCase>& row) { return std::string(row.param.name); });

TEST(EscapeForQuotesRoundTrip, AnyNameComesBackExactlyInsideAFullParameterText) {
    // Names drawn from the characters that matter to the rules, so that every combination of
    // quotes, backslashes and blanks turns up.
    const std::string alphabet = "a \"\\\t\xE9-=";
    // A fixed seed and 2000 rounds draw the same names on every run.
    std::mt19937 random(20261211);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        std::string output;
        for (int i = length(random); i > 0; --i) {
            input += alphabet[pick(random)];
        }
        for (int i = length(random); i > 0; --i) {
            output += alphabet[pick(random)];
        }
        // Putting both quoted names in one text also checks that each closing quote ends quoting,
        // so the blank before -= still separates the arguments.
        const std::string text = "-wave " + QuotedArgument(input) + " -=" + QuotedArgument(output);
        ASSERT_EQ(platform::SplitCommandLine(text), (Arguments{"-wave", input, "-=" + output}))
            << "input [" << input << "] output [" << output << "]";
    }
}

}  // namespace
