// The export options: the converter's arguments and the outputs' extension they give, and their
// file in the user's configuration folder, which is read back as written and never stops the
// program, whatever stands there.
#include "convert/ExportOptions.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/ConverterLaunch.h"
#include "platform/files/Errors.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using convert::ExportFormat;
using convert::ExportOptions;
using convert::LoopExport;

// Each row pairs options with the exact argument string for input "in.asf" and output "o u t.wav",
// and with the output extension. The rows fix the order of arguments: the level flag, then the
// loop flags, then the format flag, the quoted input, and the output after -=.
TEST(ExportOptionsTest, GiveTheConvertersArgumentsAndTheOutputsExtension) {
    struct Row {
        const char* name;
        ExportOptions options;
        std::string parameters;
        std::string extension;
    };
    // Options are built positionally: format, level, loop choice, then three numbers. Level 5 adds
    // no -flaclevel, a level given with WAV is dropped, Ending writes -loops but no fade, and
    // OnePass drops all three numbers, as 7, 1, 1 in the last row show.
    const std::vector<Row> rows{
        {"default: as the player has always started it",
         {},
         R"(-wave "in.asf" -="o u t.wav")",
         ".wav"},
        {"flac at the default level",
         {ExportFormat::Flac, 5},
         R"(-flac "in.asf" -="o u t.wav")",
         ".flac"},
        {"flac at level 8",
         {ExportFormat::Flac, 8},
         R"(-flaclevel 8 -flac "in.asf" -="o u t.wav")",
         ".flac"},
        {"a level without flac changes nothing",
         {ExportFormat::Wav, 0},
         R"(-wave "in.asf" -="o u t.wav")",
         ".wav"},
        {"loops with a fade and its delay",
         {ExportFormat::Wav, 5, LoopExport::Loops, 2.5, 7.25, 0.5},
         R"(-loops 2.5 -fade 7.25 -fadedelay 0.5 -wave "in.asf" -="o u t.wav")",
         ".wav"},
        {"the ending after the loops, as flac",
         {ExportFormat::Flac, 2, LoopExport::Ending, 3, 10, 0},
         R"(-flaclevel 2 -ending -loops 3 -flac "in.asf" -="o u t.wav")",
         ".flac"},
        {"loop points kept",
         {ExportFormat::Wav, 5, LoopExport::KeepLoopPoints},
         R"(-looppoints -wave "in.asf" -="o u t.wav")",
         ".wav"},
        {"once: the loop numbers say nothing",
         {ExportFormat::Wav, 5, LoopExport::OnePass, 7, 1, 1},
         R"(-wave "in.asf" -="o u t.wav")",
         ".wav"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(convert::ConverterParameters("in.asf", "o u t.wav", row.options), row.parameters);
        EXPECT_EQ(convert::OutputExtension(row.options), row.extension);
    }
    // The call without options must build the same string as the default row.
    EXPECT_EQ(convert::ConverterParameters("in.asf", "o u t.wav"), rows[0].parameters);
}

TEST(ExportOptionsTest, AreReadBackAsSavedAndTheirFolderIsMade) {
    const testsupport::ScratchDirectory home;
    // Neither config nor config/kestrin exists yet in the scratch home, so the first save must
    // make both folders.
    const std::string path = home / "config/kestrin/export-options";
    // The values sit at the bounds the reading rows accept: level 0 and 8, 0.1 loops, a fade of
    // 3600, a delay of 0.001 and 1000 loops must each come back equal.
    for (const ExportOptions& options :
         {ExportOptions{ExportFormat::Flac, 0}, ExportOptions{ExportFormat::Flac, 8},
          ExportOptions{ExportFormat::Wav, 3, LoopExport::Loops, 0.1, 3600, 0.001},
          ExportOptions{ExportFormat::Flac, 5, LoopExport::Ending, 1000, 0, 0},
          ExportOptions{ExportFormat::Wav, 5, LoopExport::KeepLoopPoints}, ExportOptions{}}) {
        convert::SaveExportOptions(path, options);
        EXPECT_EQ(convert::LoadExportOptions(path), options);
    }
    // Six saves leave only the options file in the folder, so no other file made while saving
    // remains.
    EXPECT_EQ(testsupport::DirectoryEntries(home / "config/kestrin"),
              std::vector<std::string>{"export-options"});
}

TEST(ExportOptionsTest, WhatCannotBeReadTakesItsDefault) {
    const testsupport::ScratchDirectory scratch;
    const std::string path = scratch / "export-options";
    struct Row {
        const char* name;
        std::string content;
        ExportOptions expected;
    };
    // Each key is judged on its own: an unknown format becomes WAV while a good level beside it
    // stays, as 7 does in the third row, and bad values keep the default level 5. Stray bytes, or
    // a file of 70000 bytes, drop the whole content to the defaults, even a valid format line.
    const std::vector<Row> rows{
        {"empty", "", {}},
        {"only a level", "flac-level=2\n", {ExportFormat::Wav, 2}},
        {"unknown format and keys",
         "format=ogg\ncolour=blue\nflac-level=7",
         {ExportFormat::Wav, 7}},
        {"level out of range", "format=flac\nflac-level=9\n", {ExportFormat::Flac, 5}},
        {"level not a number",
         "format=flac\nflac-level=-1\nflac-level=x\n",
         {ExportFormat::Flac, 5}},
        {"no line ends and stray bytes", std::string("format=flac\0\xff\x01=\n=\n", 17), {}},
        {"windows line ends", "format=flac\r\nflac-level=1\r\n", {ExportFormat::Flac, 1}},
        {"too large to be ours", "format=flac\n" + std::string(70000, '#'), {}},
        {"loops",
         "loop=loops\nloops=3.5\nfade=2\nfade-delay=1\n",
         {ExportFormat::Wav, 5, LoopExport::Loops, 3.5, 2, 1}},
        {"loop numbers out of range",
         "loop=ending\nloops=0\nfade=3601\nfade-delay=-1\n",
         {ExportFormat::Wav, 5, LoopExport::Ending}},
        {"loop numbers that are no numbers",
         "loop=loop-points\nloops=1e2\nfade=nan\nfade-delay=inf\n",
         {ExportFormat::Wav, 5, LoopExport::KeepLoopPoints}},
        {"unknown loop choice",
         "loop=forever\nloops=1000\n",
         {ExportFormat::Wav, 5, LoopExport::OnePass, 1000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same path is overwritten for each row, so every row reads only its own content.
        testsupport::WriteFile(path, row.content);
        EXPECT_EQ(convert::LoadExportOptions(path), row.expected);
    }
    // Nothing there, a folder, and a named pipe that nobody writes to (which must not be waited
    // for).
    std::filesystem::remove(path);
    EXPECT_EQ(convert::LoadExportOptions(path), ExportOptions{});
    std::filesystem::create_directory(path);
    EXPECT_EQ(convert::LoadExportOptions(path), ExportOptions{});
    std::filesystem::remove(path);
    // Opened for reading, a FIFO without a writer blocks, so the test would hang rather than fail
    // if loading waited on it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(convert::LoadExportOptions(path), ExportOptions{});
}

TEST(ExportOptionsTest, ASaveThatFailsThrowsAndLeavesTheOlderFile) {
    const testsupport::ScratchDirectory scratch;
    // A file where the folder would be.
    testsupport::WriteFile(scratch / "config", "a file");
    // config is a regular file, so the kestrin folder under it cannot be made, and the save throws
    // platform::Error.
    EXPECT_THROW(convert::SaveExportOptions(scratch / "config/kestrin/export-options", {}),
                 platform::Error);
    // A folder where the file would be: the new file cannot take its place.
    const std::string path = scratch / "export-options";
    // The folder holds an entry, so it is not empty when the save tries to put its file at that
    // path.
    std::filesystem::create_directories(path + "/inside");
    EXPECT_THROW(convert::SaveExportOptions(path, {ExportFormat::Flac, 1}), platform::Error);
    // Only the two names the test made remain, so neither failed save left a file behind.
    EXPECT_EQ(testsupport::DirectoryEntries(scratch.Path()),
              (std::vector<std::string>{"config", "export-options"}));
}

TEST(ExportOptionsTest, LiveInTheUsersConfigurationFolder) {
    const testsupport::ScratchDirectory home;
    ::setenv("XDG_CONFIG_HOME", (home / "settings").c_str(), 1);
    EXPECT_EQ(convert::ExportOptionsPath(), home / "settings/kestrin/export-options");
}

}  // namespace
