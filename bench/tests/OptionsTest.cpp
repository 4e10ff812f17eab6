/*
 * Tests bench::Options by binding every kind of option to the fields of a Settings value whose
 * defaults stand unless an argument sets them. Parameterized rows check two things: accepted
 * argument lists change exactly the expected fields, and rejected lists make Parse return false.
 * Two single tests cover flags, text values with spaces, and the usage text. The usage text must
 * list options in the order they were registered, followed by the positional places.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/Options.h"

namespace {

// The settings of a benchmark that takes every kind of value, with their defaults.
struct Settings {
    // These defaults are what the rows expect for anything not given. The "Nothing" row expects 3,
    // {512, 2048}, "/tmp", 10 and an empty name.
    int rounds = 3;
    std::vector<std::int64_t> sizes = {512, 2048};
    std::string directory = "/tmp";
    double minutes = 10;
    std::string name;
    bool keep = false;
    double seconds = 180;
    std::string only;

    // Takes the arguments by value, so adding the program name as argv[0] leaves the row's list
    // untouched. The Options object lives only for this call and writes straight into the fields
    // it was given.
    bool Parse(std::vector<const char*> arguments) {
        bench::Options options("kestrin-some-benchmark");
        options.Count("--rounds", rounds);
        options.Counts("--sizes", "MIB,MIB...", sizes);
        options.Directory("--directory", directory);
        options.Flag("--keep", keep);
        options.Number("--seconds", "S", seconds);
        options.Text("--only", "CODEC", only);
        // Positionals fill in registration order: MINUTES first, then NAME. So {"1", "PCM"} gives
        // minutes 1 and name "PCM", and a third bare word is rejected.
        options.PositionalNumber("MINUTES", minutes);
        options.PositionalText("NAME", name);
        arguments.insert(arguments.begin(), "kestrin-some-benchmark");
        return options.Parse(static_cast<int>(arguments.size()), arguments.data());
    }
};

// codec holds the expected NAME positional, which the test compares with settings.name.
struct AcceptedCase {
    const char* name;
    std::vector<const char*> arguments;
    int rounds;
    std::vector<std::int64_t> sizes;
    std::string directory;
    double minutes;
    std::string codec;
};

// Makes gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const AcceptedCase& row, std::ostream* out) {
    *out << row.name;
}

class AcceptedTest : public ::testing::TestWithParam<AcceptedCase> {};

// Each row starts from fresh defaults. The "Mixed" row shows that options may come between
// positionals, and "LastOneCounts" shows that a repeated option keeps its last value.
TEST_P(AcceptedTest, SetsWhatIsGivenAndKeepsTheRest) {
    const AcceptedCase& row = GetParam();
    Settings settings;

    ASSERT_TRUE(settings.Parse(row.arguments));

    EXPECT_EQ(settings.rounds, row.rounds);
    EXPECT_EQ(settings.sizes, row.sizes);
    EXPECT_EQ(settings.directory, row.directory);
    EXPECT_DOUBLE_EQ(settings.minutes, row.minutes);
    EXPECT_EQ(settings.name, row.codec);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Options, AcceptedTest, ::testing::Values(
    AcceptedCase{"Nothing",         {},                                   3,  {512, 2048}, "/tmp",     10,  ""},
    AcceptedCase{"Count",           {"--rounds", "21"},                   21, {512, 2048}, "/tmp",     10,  ""},
    AcceptedCase{"OneSize",         {"--sizes", "64"},                    3,  {64},        "/tmp",     10,  ""},
    AcceptedCase{"SizesInOrder",    {"--sizes", "64,8,4096"},             3,  {64, 8, 4096}, "/tmp",   10,  ""},
    AcceptedCase{"Directory",       {"--directory", "/dev/shm"},          3,  {512, 2048}, "/dev/shm", 10,  ""},
    AcceptedCase{"LastOneCounts",   {"--rounds", "2", "--rounds", "7"},   7,  {512, 2048}, "/tmp",     10,  ""},
    AcceptedCase{"FractionMinutes", {"0.5"},                              3,  {512, 2048}, "/tmp",     0.5, ""},
    AcceptedCase{"PlacesInOrder",   {"1", "PCM"},                         3,  {512, 2048}, "/tmp",     1,   "PCM"},
    AcceptedCase{"Mixed",           {"2", "--rounds", "4", "ADPCM"},      4,  {512, 2048}, "/tmp",     2,   "ADPCM"}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

struct RejectedCase {
    const char* name;
    std::vector<const char*> arguments;
};

void PrintTo(const RejectedCase& row, std::ostream* out) {
    *out << row.name;
}

class RejectedTest : public ::testing::TestWithParam<RejectedCase> {};

// Only the false result is checked here, not any message.
TEST_P(RejectedTest, FailsTheParse) {
    Settings settings;
    EXPECT_FALSE(settings.Parse(GetParam().arguments));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Options, RejectedTest, ::testing::Values(
    RejectedCase{"UnknownOption",      {"--rouds", "3"}},
    RejectedCase{"OptionWithoutValue", {"--rounds"}},
    RejectedCase{"ZeroCount",          {"--rounds", "0"}},
    RejectedCase{"NegativeCount",      {"--rounds", "-2"}},
    RejectedCase{"CountWithText",      {"--rounds", "3x"}},
    RejectedCase{"CountNotANumber",    {"--rounds", "many"}},
    RejectedCase{"CountTooLarge",      {"--rounds", "99999999999"}},
    RejectedCase{"EmptyList",          {"--sizes", ""}},
    RejectedCase{"EmptyListEntry",     {"--sizes", "64,,128"}},
    RejectedCase{"ListEndsInComma",    {"--sizes", "64,"}},
    RejectedCase{"ZeroInList",         {"--sizes", "64,0"}},
    RejectedCase{"EmptyDirectory",     {"--directory", ""}},
    RejectedCase{"ZeroMinutes",        {"0"}},
    RejectedCase{"MinutesNotANumber",  {"ten"}},
    RejectedCase{"OnePlaceTooMany",    {"1", "PCM", "extra"}},
    RejectedCase{"ZeroSeconds",        {"--seconds", "0"}},
    RejectedCase{"SecondsWithText",    {"--seconds", "1.5s"}},
    RejectedCase{"EmptyText",          {"--only", ""}},
    RejectedCase{"TextWithoutValue",   {"--only"}}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST(OptionsTest, FlagsTakeNoValueWhileTextsAndNumbersTakeTheNext) {
    Settings settings;
    // "Layer II" is taken whole as the value of --only, and the bare "2" after the numbers becomes
    // MINUTES.
    ASSERT_TRUE(settings.Parse({"--keep", "--only", "Layer II", "--seconds", "0.25", "2"}));

    EXPECT_TRUE(settings.keep);
    EXPECT_EQ(settings.only, "Layer II");
    EXPECT_DOUBLE_EQ(settings.seconds, 0.25);
    EXPECT_DOUBLE_EQ(settings.minutes, 2);
    // Confirms that keep defaults to false, so the true above came from the flag.
    EXPECT_FALSE(Settings().keep);
}

// The options are registered directly here, leaving out --seconds, --only and NAME. That is why
// the expected usage line names only these five.
TEST(OptionsTest, UsageNamesEveryOptionInItsOrderThenThePlaces) {
    Settings settings;
    bench::Options options("kestrin-some-benchmark");
    options.Count("--rounds", settings.rounds);
    options.Counts("--sizes", "MIB,MIB...", settings.sizes);
    options.Directory("--directory", settings.directory);
    options.Flag("--keep", settings.keep);
    options.PositionalNumber("MINUTES", settings.minutes);

    EXPECT_EQ(options.UsageText(),
              "usage: kestrin-some-benchmark [--rounds N] [--sizes MIB,MIB...] [--directory DIR] "
              "[--keep] [MINUTES]");
    testing::internal::CaptureStderr();
    // Usage returns 2 and writes exactly the usage text plus a newline to standard error.
    EXPECT_EQ(options.Usage(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), options.UsageText() + "\n");
}

}  // namespace
