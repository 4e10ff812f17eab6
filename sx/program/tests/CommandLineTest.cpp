// The command line, parsed in process, and the built sx.exe run as the player runs it: exit
// codes, messages, and what is left at the output name.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sx/codecs/Decoder.h"
#include "sx/program/CommandLine.h"
#include "tests/support/sx/StreamBuilder.h"

namespace sx {
namespace {

using namespace testsupport;

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// One row of the parse table: the arguments as the program gets them after its own name, and the
// action, input and output the parser must give. Input and output stay empty in every row that
// does not convert.
struct ParseCase {
    std::string name;
    std::vector<std::string_view> args;
    Action action;
    std::string input;
    std::string output;
};

// gtest prints a parameter through this overload when a test fails, so a failing row shows only
// its name.
void PrintTo(const ParseCase& row, std::ostream* os) {
    *os << row.name;
}

// With no arguments the parser gives Help, but --help next to other arguments is Wrong. An empty
// name after "-=" counts as missing.
const std::vector<ParseCase> kParseCases{
    {"PlayerForm", {"-wave", "temp.asf", "-=temp.wav"}, Action::Convert, "temp.asf", "temp.wav"},
    {"OutputAsNextArgument",
     {"-wave", "a b.asf", "-=", "c d.wav"},
     Action::Convert,
     "a b.asf",
     "c d.wav"},
    {"OutputFirst", {"-=/x/o.wav", "-wave", "/x/i.asf"}, Action::Convert, "/x/i.asf", "/x/o.wav"},
    {"StandardInput", {"-wave", "-", "-=o.wav"}, Action::Convert, "-", "o.wav"},
    {"NoArguments", {}, Action::Help, "", ""},
    {"Help", {"--help"}, Action::Help, "", ""},
    {"Version", {"--version"}, Action::Version, "", ""},
    {"NoOutput", {"-wave", "a.asf"}, Action::Wrong, "", ""},
    {"NoInput", {"-=a.wav"}, Action::Wrong, "", ""},
    {"InputNameMissing", {"-=a.wav", "-wave"}, Action::Wrong, "", ""},
    {"OutputNameMissing", {"-wave", "a.asf", "-="}, Action::Wrong, "", ""},
    {"EmptyOutputName", {"-wave", "a.asf", "-=", ""}, Action::Wrong, "", ""},
    {"InputTwice", {"-wave", "a.asf", "-wave", "b.asf", "-=c.wav"}, Action::Wrong, "", ""},
    {"OutputTwice", {"-wave", "a.asf", "-=c.wav", "-=d.wav"}, Action::Wrong, "", ""},
    {"UnknownOption", {"-wave", "a.asf", "-=c.wav", "-x"}, Action::Wrong, "", ""},
    {"HelpAmongOthers", {"-wave", "a.asf", "--help"}, Action::Wrong, "", ""},
};

class CommandLineParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParsing, ReadsTheArguments) {
    const ParseCase& row = GetParam();
    const CommandLine line = ParseCommandLine(row.args);
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.input, row.input);
    EXPECT_EQ(line.output, row.output);
    // The error must be empty exactly when the action is not Wrong, so Help and Version carry no
    // error text either.
    EXPECT_EQ(line.error.empty(), row.action != Action::Wrong) << line.error;
}

// Each instance is named after its row, so row names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, CommandLineParsing, ::testing::ValuesIn(kParseCases),
                         [](const auto& row) { return row.param.name; });

// The options, before or after the names: what a line that converts says, or a part of the
// error of one that does not.
struct OptionCase {
    std::string name;
    std::vector<std::string_view> args;
    std::string error;  // empty: the line converts
    bool flac = false;
    // A converting row that gives no -flaclevel expects level 5.
    unsigned flacLevel = 5;
    // Rows that set no loop expect the parser's loop options to equal a default-constructed
    // LoopOptions.
    LoopOptions loop{};
};

void PrintTo(const OptionCase& row, std::ostream* os) {
    *os << row.name;
}

// The bounds are inclusive: 1000 loops and 0 or 3600 seconds pass, while 1000.5 and 3600.1 fail.
// Giving -fade or -fadedelay alone still yields Repeat with 2 loops, and the fade stays 10 unless
// -fade is given.
const std::vector<OptionCase> kOptionCases{
    {"WaveByDefault", {"-wave", "a.asf", "-=a.wav"}, "", false, 5},
    {"Flac", {"-flac", "a.asf", "-=a.flac"}, "", true, 5},
    {"FlacLevelFirst", {"-flaclevel", "8", "-flac", "a.asf", "-=a.flac"}, "", true, 8},
    {"FlacLevelAfterTheOutput", {"-flac", "a.asf", "-=a.flac", "-flaclevel", "0"}, "", true, 0},
    {"FlacLevelNine",
     {"-flac", "a.asf", "-=a.flac", "-flaclevel", "9"},
     "-flaclevel takes a whole number from 0 to 8, not \"9\""},
    {"FlacLevelNotANumber",
     {"-flac", "a.asf", "-=a.flac", "-flaclevel", "high"},
     "-flaclevel takes a whole number from 0 to 8, not \"high\""},
    {"FlacLevelSigned",
     {"-flac", "a.asf", "-=a.flac", "-flaclevel", "+5"},
     "-flaclevel takes a whole number from 0 to 8, not \"+5\""},
    {"FlacLevelMissing",
     {"-flac", "a.asf", "-=a.flac", "-flaclevel"},
     "-flaclevel needs a whole number from 0 to 8"},
    {"FlacLevelTwice",
     {"-flaclevel", "1", "-flac", "a.asf", "-=a.flac", "-flaclevel", "2"},
     "-flaclevel is given twice"},
    {"FlacLevelWithoutFlac",
     {"-flaclevel", "1", "-wave", "a.asf", "-=a.wav"},
     "-flaclevel goes with -flac only"},
    {"WaveAndFlac", {"-wave", "a.asf", "-flac", "b.asf", "-=a.wav"}, "the input is given twice"},
    {"FlacInputMissing", {"-=a.flac", "-flac"}, "-flac needs an input file name"},
    {"LoopsFadeTenSeconds",
     {"-loops", "3", "-wave", "a", "-=b"},
     "",
     false,
     5,
     {LoopMode::Repeat, 3, 10, 0}},
    {"FadeAloneLoopsTwice",
     {"-wave", "a", "-=b", "-fade", "2.5"},
     "",
     false,
     5,
     {LoopMode::Repeat, 2, 2.5, 0}},
    {"FadeDelayAlone",
     {"-fadedelay", ".5", "-wave", "a", "-=b"},
     "",
     false,
     5,
     {LoopMode::Repeat, 2, 10, 0.5}},
    {"AllThreeAfterTheOutputAtTheirBounds",
     {"-flac", "a", "-=b", "-loops", "1000", "-fade", "0", "-fadedelay", "3600"},
     "",
     true,
     5,
     {LoopMode::Repeat, 1000, 0, 3600}},
    {"Ending", {"-ending", "-wave", "a", "-=b"}, "", false, 5, {LoopMode::Ending, 2, 10, 0}},
    {"EndingAfterFourLoops",
     {"-wave", "a", "-ending", "-=b", "-loops", "4.5"},
     "",
     false,
     5,
     {LoopMode::Ending, 4.5, 10, 0}},
    {"LoopPoints",
     {"-wave", "a", "-=b", "-looppoints"},
     "",
     false,
     5,
     {LoopMode::KeepPoints, 2, 10, 0}},
    {"LoopsZero",
     {"-loops", "0", "-wave", "a", "-=b"},
     "-loops takes a number above 0 and at most 1000, not \"0\""},
    {"LoopsAboveTheMost",
     {"-loops", "1000.5", "-wave", "a", "-=b"},
     "-loops takes a number above 0 and at most 1000, not \"1000.5\""},
    {"LoopsNegative",
     {"-loops", "-2", "-wave", "a", "-=b"},
     "-loops takes a number above 0 and at most 1000, not \"-2\""},
    {"LoopsNotANumber",
     {"-loops", "two", "-wave", "a", "-=b"},
     "-loops takes a number above 0 and at most 1000, not \"two\""},
    {"FadeTooLong",
     {"-fade", "3600.1", "-wave", "a", "-=b"},
     "-fade takes a number of seconds from 0 to 3600, not \"3600.1\""},
    {"FadeDelayNegative",
     {"-fadedelay", "-1", "-wave", "a", "-=b"},
     "-fadedelay takes a number of seconds from 0 to 3600, not \"-1\""},
    {"FadeMissing",
     {"-wave", "a", "-=b", "-fade"},
     "-fade needs a number of seconds from 0 to 3600"},
    {"LoopsTwice", {"-loops", "2", "-wave", "a", "-=b", "-loops", "3"}, "-loops is given twice"},
    {"EndingTwice", {"-ending", "-wave", "a", "-=b", "-ending"}, "-ending is given twice"},
    {"LoopPointsWithLoops",
     {"-looppoints", "-loops", "2", "-wave", "a", "-=b"},
     "-looppoints cannot be combined with -loops, -fade, -fadedelay or -ending"},
    {"LoopPointsWithEnding",
     {"-wave", "a", "-=b", "-ending", "-looppoints"},
     "-looppoints cannot be combined with -loops, -fade, -fadedelay or -ending"},
    {"EndingWithAFade",
     {"-ending", "-fade", "3", "-wave", "a", "-=b"},
     "-ending plays the stream's ending without a fade: it takes no -fade or -fadedelay"},
};

class CommandLineOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandLineOptions, ReadTheOptionsOrSayWhatIsWrong) {
    const OptionCase& row = GetParam();
    const CommandLine line = ParseCommandLine(row.args);
    // An error row compares only the action and the exact message, never the option fields.
    if (!row.error.empty()) {
        EXPECT_EQ(line.action, Action::Wrong);
        EXPECT_EQ(line.error, row.error);
        return;
    }
    // ASSERT stops the row here, so a line that did not convert reports its error once instead of
    // one mismatch per field.
    ASSERT_EQ(line.action, Action::Convert) << line.error;
    EXPECT_EQ(line.flac, row.flac);
    EXPECT_EQ(line.flacLevel, row.flacLevel);
    EXPECT_EQ(line.loop.mode, row.loop.mode);
    // These doubles are compared exactly. The table's values (2.5, 4.5, 0.5, 3600) are exact in
    // binary, so the parsed and literal values match.
    EXPECT_EQ(line.loop.loops, row.loop.loops);
    EXPECT_EQ(line.loop.fadeSeconds, row.loop.fadeSeconds);
    EXPECT_EQ(line.loop.fadeDelaySeconds, row.loop.fadeDelaySeconds);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineOptions, ::testing::ValuesIn(kOptionCases),
                         [](const auto& row) { return row.param.name; });

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    // A missing file gives an empty vector, because the unopened stream yields no bytes.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
    const auto bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs sx.exe in its own directory of the test, as the player's play form does.
class ConverterProgram : public ::testing::Test {
  protected:
    // Each test gets its own directory, named after the test and the process id. remove_all clears
    // whatever an earlier run with the same name left behind.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string("sx-cli-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        StreamRecipe recipe;
        recipe.channels = 2;
        // Two channels in blocks of 56, 56 and 30 samples. The cut-stream test relies on the first
        // two blocks (112 samples per channel).
        recipe.blockCounts = {56, 56, 30};
        stream_ = EncodeStream(recipe).bytes;
        WriteFile(dir_ / "temp.asf", stream_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The arguments as shell text; returns the exit code.
    int Run(const std::string& arguments) {
        // The program runs inside the test directory, so relative names resolve there. SX_EXE
        // comes in as a string literal. Standard output and error go to "..stdout" and "..stderr",
        // which are removed after reading so LeftOver never lists them. The arguments are shell
        // text, so callers quote names that contain spaces.
        const std::string command = "cd '" + dir_.string() + "' && '" SX_EXE "' " + arguments +
                                    " >'" + (dir_ / "..stdout").string() + "' 2>'" +
                                    (dir_ / "..stderr").string() + "'";
        const int status = std::system(command.c_str());
        out_ = ReadText(dir_ / "..stdout");
        err_ = ReadText(dir_ / "..stderr");
        fs::remove(dir_ / "..stdout");
        fs::remove(dir_ / "..stderr");
        // A program ended by a signal returns -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The names in the directory apart from the input.
    std::vector<std::string> LeftOver() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename() != "temp.asf")
                names.push_back(entry.path().filename().string());
        }
        // Sorted so the result can be compared with literal name lists whatever the directory
        // order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::vector<std::uint8_t> stream_;
    std::string out_;
    std::string err_;
};

TEST_F(ConverterProgram, WritesTheWavForEveryFormOfTheNames) {
    // The program's file must equal, byte for byte, what the in-process decoder makes from the
    // same stream.
    const std::vector<std::uint8_t> expected = DecodeToWav(stream_).wav;
    ASSERT_FALSE(expected.empty());
    const std::vector<std::pair<std::string, std::string>> forms{
        {"-wave \"temp.asf\" -=\"temp.wav\"", "temp.wav"},
        {"-wave temp.asf -= other.wav", "other.wav"},
        {"-wave '" + (dir_ / "temp.asf").string() + "' -='" + (dir_ / "full path.wav").string() +
             "'",
         "full path.wav"},
    };
    // The forms run in turn in one directory, so each must write only its own output name.
    for (const auto& [arguments, output] : forms) {
        EXPECT_EQ(Run(arguments), 0) << arguments << "\n" << err_;
        EXPECT_EQ(err_, "") << arguments;
        EXPECT_EQ(ReadFile(dir_ / output), expected) << arguments;
    }
    // Only the three outputs are left, so no temporary file remains beside them.
    EXPECT_EQ(LeftOver(), (std::vector<std::string>{"full path.wav", "other.wav", "temp.wav"}));
}

TEST_F(ConverterProgram, WritesFlacAtTheLevelAsked) {
    // No option must mean kDefaultFlacLevel; 0 and 8 are the bounds the parser accepts.
    for (const auto& [options, level] : {std::pair{std::string(""), kDefaultFlacLevel},
                                         std::pair{std::string("-flaclevel 0 "), 0u},
                                         std::pair{std::string("-flaclevel 8 "), 8u}}) {
        OutputOptions flac;
        flac.format = OutputFormat::Flac;
        flac.flacLevel = level;
        EXPECT_EQ(Run(options + "-flac temp.asf -=temp.flac"), 0) << options << err_;
        EXPECT_EQ(err_, "") << options;
        EXPECT_EQ(ReadFile(dir_ / "temp.flac"), DecodeToMemory(stream_, flac).bytes) << options;
    }
    EXPECT_EQ(LeftOver(), (std::vector<std::string>{"temp.flac"}));
}

// A stream with a loop: the loop options, before and after the names, give what the decoder
// gives with them; bad loop points give the one pass and a note, and only where an option asks
// for the loop.
TEST_F(ConverterProgram, LoopOptionsAndTheNoteOnBadLoopPoints) {
    StreamRecipe recipe;
    recipe.channels = 2;
    recipe.blockCounts = {560, 560, 300};
    recipe.loopStart = 300;
    recipe.loopEnd = 1000;
    const std::vector<std::uint8_t> looped = EncodeStream(recipe).bytes;
    WriteFile(dir_ / "looped.asf", looped);
    // Three blocks of 560, 560 and 300 make 1420 samples, the last one numbered 1419. A loop end
    // of 1420 therefore lies past it, and the note below gives exactly these two numbers.
    recipe.loopEnd = 1420;
    const std::vector<std::uint8_t> bad = EncodeStream(recipe).bytes;
    WriteFile(dir_ / "bad.asf", bad);

    OutputOptions options;
    // Matches the options on the command line below: 2.5 loops, a 0.02 s fade after a 0.01 s
    // delay.
    options.loop = {LoopMode::Repeat, 2.5, 0.02, 0.01};
    EXPECT_EQ(Run("-loops 2.5 -fade 0.02 -wave looped.asf -=out.wav -fadedelay 0.01"), 0) << err_;
    EXPECT_EQ(err_, "");
    EXPECT_EQ(ReadFile(dir_ / "out.wav"), DecodeToMemory(looped, options).bytes);
    options.format = OutputFormat::Flac;
    options.loop = {LoopMode::Ending, 3, 10, 0};
    EXPECT_EQ(Run("-flac looped.asf -ending -loops 3 -=out.flac"), 0) << err_;
    EXPECT_EQ(ReadFile(dir_ / "out.flac"), DecodeToMemory(looped, options).bytes);

    const std::string note =
        "sx.exe: loop points ignored: the loop end 1420 is past the last "
        "sample 1419\n";
    // Each of these three lines must convert (exit 0) and print the note as its only output on
    // standard error.
    for (const std::string& arguments : {std::string("-looppoints -wave bad.asf -=out.wav"),
                                         std::string("-flac bad.asf -=out.wav"),
                                         std::string("-wave bad.asf -=out.wav -loops 2")}) {
        EXPECT_EQ(Run(arguments), 0) << arguments;
        EXPECT_EQ(err_, note) << arguments;
    }
    // Checks the output of the last line above (-loops 2): its samples equal the single pass the
    // decoder gives without loop options. Only the samples are compared.
    EXPECT_EQ(ParseWav(ReadFile(dir_ / "out.wav")).samples, ParseWav(DecodeToWav(bad).wav).samples);
    // With no option at all the same stream gives no note and a byte-identical WAV.
    EXPECT_EQ(Run("-wave bad.asf -=out.wav"), 0);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(ReadFile(dir_ / "out.wav"), DecodeToWav(bad).wav);

    // A usage error exits with 2 and creates nothing at the output name.
    EXPECT_EQ(Run("-looppoints -loops 2 -wave looped.asf -=other.wav"), 2);
    EXPECT_EQ(err_.rfind("sx.exe: -looppoints cannot be combined", 0), 0u) << err_;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "other.wav"));
}

TEST_F(ConverterProgram, ReplacesAnOlderOutput) {
    // The older three-byte file must be replaced whole, and only temp.wav may remain.
    WriteFile(dir_ / "temp.wav", {'o', 'l', 'd'});
    EXPECT_EQ(Run("-wave temp.asf -=temp.wav"), 0) << err_;
    EXPECT_EQ(ReadFile(dir_ / "temp.wav"), DecodeToWav(stream_).wav);
    EXPECT_EQ(LeftOver(), (std::vector<std::string>{"temp.wav"}));
}

TEST_F(ConverterProgram, HelpVersionAndWrongArguments) {
    // An empty command line prints the usage on standard output and exits 0, like --help.
    EXPECT_EQ(Run(""), 0);
    EXPECT_NE(out_.find("Usage: sx.exe -wave"), std::string::npos);
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(out_.find("Usage: sx.exe -wave"), std::string::npos);
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_EQ(out_.rfind("sx.exe ", 0), 0u);
    // Usage errors exit 2, write nothing on standard output, and follow the error line with the
    // usage text on standard error.
    EXPECT_EQ(Run("-wave temp.asf"), 2);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_.rfind("sx.exe: no output given", 0), 0u) << err_;
    EXPECT_NE(err_.find("Usage:"), std::string::npos);
    EXPECT_EQ(Run("-flac temp.asf -=temp.flac -flaclevel 11"), 2);
    EXPECT_EQ(err_.rfind("sx.exe: -flaclevel takes a whole number from 0 to 8, not \"11\"\n", 0),
              0u)
        << err_;
    // Help, version and refused lines leave nothing in the directory.
    EXPECT_TRUE(LeftOver().empty());
}

TEST_F(ConverterProgram, FailuresLeaveTheOutputNameAsItWas) {
    struct Row {
        const char* name;
        // An empty vector makes the row run with no input file at all.
        std::vector<std::uint8_t> input;  // written as bad.asf; empty: no such file
        const char* output;
        const char* message;  // a part of the one line on standard error
    };
    // The encoder's ignored priority tag (06 01 65) after "PT" and the platform becomes the
    // codec tag of ATRAC3, which the converter does not decode.
    std::vector<std::uint8_t> atrac3 = stream_;
    // ASSERT stops the test if the encoder's byte layout moves, so the patch cannot hit other
    // bytes.
    ASSERT_EQ(atrac3[12], 0x06);
    atrac3[12] = 0xA0;
    atrac3[14] = 0x1A;
    std::vector<std::uint8_t> cutFirstBlock = stream_;
    // Cut to a third of the stream, which this row expects to yield no decoded sample.
    cutFirstBlock.resize(fs::file_size(dir_ / "temp.asf") / 3);
    // Every row must exit 1 with a single message line. The last one asks for an output in a
    // directory that does not exist, so out.wav in the test directory must stay as it was.
    const std::vector<Row> rows{
        {"missing input",
         {},
         "out.wav",
         "cannot open input \"bad.asf\": No such file or directory"},
        {"not a stream", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "out.wav", "not a stream"},
        {"codec not decoded", atrac3, "out.wav",
         "codec 0x1A (ATRAC3) is not supported by this converter"},
        {"nothing decodable", cutFirstBlock, "out.wav", "nothing decoded, no output written"},
        {"output directory missing", stream_, "no/such/dir/out.wav", "cannot create output"},
    };
    for (const Row& row : rows) {
        // Removed first so the missing-input row really finds no file.
        fs::remove(dir_ / "bad.asf");
        if (!row.input.empty())
            WriteFile(dir_ / "bad.asf", row.input);
        const std::vector<std::uint8_t> older{'o', 'l', 'd'};
        WriteFile(dir_ / "out.wav", older);  // an older output of the same name
        EXPECT_EQ(Run(std::string("-wave bad.asf -=") + row.output), 1) << row.name;
        EXPECT_NE(err_.find(row.message), std::string::npos) << row.name << ": " << err_;
        EXPECT_EQ(err_.rfind("sx.exe: ", 0), 0u) << row.name;
        // Exactly one newline: runtime failures print the message alone, without the usage text
        // that exit code 2 adds.
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << row.name << ": " << err_;
        EXPECT_EQ(ReadFile(dir_ / "out.wav"), older) << row.name;
        fs::remove(dir_ / "bad.asf");
        // With bad.asf gone, only the older out.wav may remain, so no temporary file is left
        // behind.
        EXPECT_EQ(LeftOver(), (std::vector<std::string>{"out.wav"})) << row.name;
        fs::remove(dir_ / "out.wav");
    }
}

TEST_F(ConverterProgram, InputThatIsADirectoryIsRefused) {
    fs::create_directory(dir_ / "folder.asf");
    // The input's open error carries the system's text for a directory, and the run exits 1.
    EXPECT_EQ(Run("-wave folder.asf -=out.wav"), 1);
    EXPECT_NE(err_.find("cannot open input \"folder.asf\": Is a directory"), std::string::npos)
        << err_;
    EXPECT_EQ(LeftOver(), (std::vector<std::string>{"folder.asf"}));
}

TEST_F(ConverterProgram, CutStreamKeepsWhatDecodedAndWarns) {
    std::vector<std::uint8_t> cut = stream_;
    // Dropping the last 40 bytes breaks the final block, so the program must keep the blocks
    // before it and warn.
    cut.resize(cut.size() - 40);
    WriteFile(dir_ / "cut.asf", cut);
    EXPECT_EQ(Run("-wave cut.asf -=cut.wav"), 0);
    EXPECT_NE(err_.find("warning"), std::string::npos) << err_;
    const ParsedWav wav = ParseWav(ReadFile(dir_ / "cut.wav"));
    ASSERT_TRUE(wav.valid);
    // 2 channels × 112 samples: the two whole blocks of 56.
    EXPECT_EQ(wav.samples.size(), 2u * 112);
}

TEST_F(ConverterProgram, RefusesToWriteOverItsInput) {
    // The output is spelled with "./", unlike the input name, and is still refused as the input.
    // The input's bytes must stay unchanged.
    EXPECT_EQ(Run("-wave temp.asf -=./temp.asf"), 1);
    EXPECT_NE(err_.find("is the input file"), std::string::npos) << err_;
    EXPECT_EQ(ReadFile(dir_ / "temp.asf"), stream_);
}

}  // namespace
}  // namespace sx
