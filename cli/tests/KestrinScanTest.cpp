// kestrin-scan run as a program, as scripts run it: a copy of it in a folder of the test's own,
// with the real converter or the stand-in beside it as sx.exe, on a container of streams from
// the converter's test encoder and one stream that holds no header.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ScanOptions.h"
#include "cli/WavConversion.h"
#include "sx/codecs/Decoder.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StandIn.h"
#include "tests/support/StandInWav.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/sx/ConverterProcess.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

using testsupport::DirectoryEntries;
using testsupport::ReadFile;

// Collects what one run of the tool gave back. status starts at -1, which no exit code takes, so
// an outcome that was never filled in does not pass for a run that ended with 0.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The lines of a batch's report, whose order follows the converters' ends, sorted.
std::vector<std::string> SortedLines(const std::string& text) {
    // The rows of a batch are told in whatever order the converters end. Sorting lets a test
    // compare them with a fixed list without depending on that order.
    std::vector<std::string> lines = testsupport::Lines(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The summary line without its time, which varies.
std::string WithoutTime(std::string text) {
    // Only a time that begins with "0:" is found. Everything from " in" up to the next " (" is
    // cut, so "into out in 0:00.123 (0 skipped" becomes "into out (0 skipped". If no " (" follows,
    // find gives npos, and erase then runs to the end of the text.
    const std::size_t in = text.find(" in 0:");
    if (in != std::string::npos) {
        text.erase(in, text.find(" (", in) - in);
    }
    return text;
}

// Each test gets its own scratch folder. It holds a copy of the tool, a "tmp" folder that TMPDIR
// points at, and the container "game.big", which holds three streams with bytes between and around
// them.
class KestrinScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tool runs from the scratch folder, so the converter it looks for is scratch_/sx.exe
        // beside it. WavWithoutTheConverterBesideItFails checks that path.
        std::filesystem::copy_file(KESTRIN_SCAN_PATH, tool_);
        ::setenv("TMPDIR", temporary_.c_str(), 1);
        std::filesystem::create_directory(temporary_);

        // Two blocks of 56 and 28 samples. The details report the stream's length as their sum,
        // 84.
        testsupport::StreamRecipe adpcm;
        adpcm.kind = testsupport::StreamKind::AdpcmR2;
        adpcm.channels = 2;
        adpcm.sampleRate = 22050;
        adpcm.blockCounts = {56, 28};
        testsupport::StreamRecipe pcm;
        pcm.kind = testsupport::StreamKind::Pcm16Interleaved;
        pcm.channels = 1;
        pcm.sampleRate = 44100;
        pcm.blockCounts = {100};
        // With no total written into the stream, the details print "-" in the column where the
        // first stream shows 84.
        pcm.writeTotal = false;
        const std::vector<std::uint8_t> first = testsupport::EncodeStream(adpcm).bytes;
        const std::vector<std::uint8_t> second = testsupport::EncodeStream(pcm).bytes;
        // The middle stream has the tool's start and end markers but a header that cannot be
        // parsed. The details report its block size as impossible (4294967295 bytes), and the real
        // converter fails on it, while the plain listing still counts it as a row.
        streams_ = {std::string(first.begin(), first.end()), "SCHl\xff\xff\xff\xff junk SCEl\x08",
                    std::string(second.begin(), second.end())};
        // The container is "lead", then each stream followed by "gap". starts_ and ends_ record
        // each stream's byte range, with the end exclusive. The first stream therefore starts at
        // 4, and each later one starts 3 bytes after the previous end.
        std::string bytes = "lead";
        for (const std::string& stream : streams_) {
            starts_.push_back(bytes.size());
            bytes += stream;
            ends_.push_back(bytes.size());
            bytes += "gap";
        }
        testsupport::WriteFile(container_, bytes);
    }

    // Unsetting TMPDIR keeps this fixture's folder out of whatever runs after it in the same test
    // process.
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // Links sx.exe to the real converter, for tests that check real decoding and the real header
    // error. A failing ASSERT here returns only from this helper, not from the test that called
    // it.
    void InstallRealConverter() const {
        ASSERT_EQ(::symlink(KESTRIN_SX_PATH, (scratch_ / "sx.exe").c_str()), 0);
    }

    // Runs the copied tool with the given arguments, using the scratch folder as the launch
    // folder.
    Outcome Run(const std::vector<std::string>& arguments) const {
        return Run({tool_, arguments, scratch_.Path()});
    }

    // A failed wait is recorded through EXPECT_TRUE rather than ASSERT, so the caller still gets
    // the exit code and both outputs to compare.
    static Outcome Run(const testsupport::ConverterLaunch& launch) {
        testsupport::ConverterProcess process(launch);
        EXPECT_TRUE(process.Wait());
        return {process.ExitCode(), process.Output(), process.Errors()};
    }

    // Row names count from 1, so Row(0) is "game.big1.asf".
    std::string Row(std::size_t i) const { return "game.big" + std::to_string(i + 1) + ".asf"; }
    // The start and end, separated by a tab, just as the plain listing prints them after the row
    // name.
    std::string Offsets(std::size_t i) const {
        return std::to_string(starts_[i]) + "\t" + std::to_string(ends_[i]);
    }

    // scratch_ must stay above the path members: they are built from it in declaration order.
    testsupport::ScratchDirectory scratch_;
    const std::string tool_ = scratch_ / "kestrin-scan";
    const std::string container_ = scratch_ / "game.big";
    const std::string temporary_ = scratch_ / "tmp";
    std::vector<std::string> streams_;
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> ends_;
};

// Every case here ends with 0 (or 1 for the missing file) and nothing else on standard output.
// --help and --version win over any other options given with them.
TEST_F(KestrinScanTest, ListsDetailsHelpAndVersionOnStandardOutput) {
    const std::string notParsed =
        "kestrin-scan: game.big2.asf: header not readable: the header block has an impossible "
        "size (4294967295 bytes)\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"no option",
         {container_},
         {0,
          Row(0) + "\t" + Offsets(0) + "\n" + Row(1) + "\t" + Offsets(1) + "\n" + Row(2) + "\t" +
              Offsets(2) + "\nFounded *.asf: 3\n",
          ""}},
        {"details",
         {"--details", container_},
         {0,
          Row(0) + "\t" + Offsets(0) + "\t4-bit ADPCM\t2\t22050\t84\tnone\t-\t\n" + Row(1) + "\t" +
              Offsets(1) + "\t-\t-\t-\t-\t-\t-\t\n" + Row(2) + "\t" + Offsets(2) +
              "\tPCM 16-bit LE interleaved\t1\t44100\t-\tnone\t-\t\n",
          notParsed}},
        {"details of a missing file",
         {"--details", scratch_ / "gone"},
         {1, "",
          "kestrin-scan: Cannot open file \"" + scratch_ / "gone" +
              "\". No such file or directory\n"}},
        {"help", {"--help"}, {0, cli::ScanUsage(), ""}},
        {"help among other options", {"--wav", "out", "--help"}, {0, cli::ScanUsage(), ""}},
        {"version", {"--version"}, {0, "kestrin-scan " KESTRIN_VERSION "\n", ""}},
        {"version among other options",
         {"--details", "--version", container_},
         {0, "kestrin-scan " KESTRIN_VERSION "\n", ""}},
    };
    // SCOPED_TRACE adds the case's name to every failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.expected.status);
        EXPECT_EQ(outcome.out, c.expected.out);
        EXPECT_EQ(outcome.err, c.expected.err);
    }
}

// Each bad command line prints exactly one "kestrin-scan: <error>" line followed by the usage, all
// on standard error, and exits with 2.
TEST_F(KestrinScanTest, AWrongCommandLineSaysWhatIsWrongAndExitsWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases{
        {{}, "no FILE given"},
        {{"--wav"}, "--wav needs a folder"},
        {{"--extract", ""}, "--extract needs a folder"},
        {{"--wav", "out"}, "no FILE given"},
        {{"--wav", "out", "-j", "0", "f"}, "-j takes a whole number from 1 to 256, not \"0\""},
        {{"--wav", "out", "-jx", "f"}, "-j takes a whole number from 1 to 256, not \"x\""},
        {{"--wav", "out", "f", "-j"}, "-j needs a number"},
        {{"-j", "2", "f"}, "-j goes with --wav or --flac only"},
        {{"--details", "--overwrite", "f"},
         "--overwrite goes with --extract, --wav or --flac only"},
        {{"--details", "--wav", "out", "f"},
         "--wav cannot be combined with another of --details, --extract, --wav and --flac"},
        {{"--wav", "out", "--flac", "out", "f"},
         "--flac cannot be combined with another of --details, --extract, --wav and --flac"},
        {{"--flac"}, "--flac needs a folder"},
        {{"--wav", "out", "--flac-level", "3", "f"}, "--flac-level goes with --flac only"},
        {{"--flac", "out", "--flac-level", "9", "f"},
         "--flac-level takes a whole number from 0 to 8, not \"9\""},
        {{"--flac", "out", "f", "--flac-level"}, "--flac-level needs a number"},
        {{"--loops", "2", "f"},
         "--loops, --fade, --fade-delay, --ending and --loop-points go with --wav or --flac only"},
        {{"--wav", "out", "--loops", "0", "f"},
         "--loops takes a number above 0 and at most 1000, not \"0\""},
        {{"--wav", "out", "--fade-delay", "3601", "f"},
         "--fade-delay takes a number of seconds from 0 to 3600, not \"3601\""},
        {{"--wav", "out", "f", "--fade"}, "--fade needs a number of seconds from 0 to 3600"},
        {{"--wav", "out", "--ending", "--ending", "f"}, "--ending is given twice"},
        {{"--flac", "out", "--loop-points", "--fade", "1", "f"},
         "--loop-points cannot be combined with --loops, --fade, --fade-delay or --ending"},
        {{"--wav", "out", "--ending", "--fade", "1", "f"},
         "--ending plays the stream's ending without a fade: it takes no --fade or "
         "--fade-delay"},
        {{"--bogus", "f"}, "unknown option --bogus"},
    };
    // Nothing may reach standard output for a bad command line; the usage goes to standard error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "kestrin-scan: " + c.error + "\n" + cli::ScanUsage());
    }
    // "--" ends the options, so a file whose name begins with '-' can be named.
    testsupport::WriteFile(scratch_ / "-j", "SCHlxSCEl\x08");
    // After "--", "-j" is a file. Its 10 bytes are one stream from 0 to 10.
    const Outcome dashed = Run({"--", "-j"});
    EXPECT_EQ(dashed.status, 0);
    EXPECT_EQ(dashed.out, "-j1.asf\t0\t10\nFounded *.asf: 1\n");
}

// Three runs on the same folder: a fresh extraction, one without --overwrite and one with it.
TEST_F(KestrinScanTest, ExtractWritesEachStreamAndSkipsExistingFilesUnlessToldToOverwrite) {
    const std::string folder = scratch_ / "raw";
    const Outcome first = Run({"--extract", folder, container_});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    // Exactly the three rows. DirectoryEntries also shows hidden names, so no part file may be
    // left.
    EXPECT_EQ(DirectoryEntries(folder), (std::vector<std::string>{Row(0), Row(1), Row(2)}));
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        EXPECT_EQ(ReadFile(folder + "/" + Row(i)), streams_[i]);
    }

    testsupport::WriteFile(folder + "/" + Row(1), "mine");
    // Skipping is not a failure: the status stays 0, even though every row is told as skipped.
    // Row(0) and Row(2) exist from the first run, and Row(1) is the file the test wrote.
    const Outcome again = Run({"--extract", folder, container_});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "kestrin-scan: skipped " + Row(0) + ": " + folder + "/" + Row(0) +
                             " exists\nkestrin-scan: skipped " + Row(1) + ": " + folder + "/" +
                             Row(1) + " exists\nkestrin-scan: skipped " + Row(2) + ": " + folder +
                             "/" + Row(2) + " exists\n");
    EXPECT_EQ(ReadFile(folder + "/" + Row(1)), "mine");

    const Outcome overwritten = Run({"--overwrite", "--extract", folder, container_});
    EXPECT_EQ(overwritten.status, 0);
    EXPECT_EQ(overwritten.err, "");
    EXPECT_EQ(ReadFile(folder + "/" + Row(1)), streams_[1]);
    // Still three entries: replacing the files leaves no hidden part file beside them.
    EXPECT_EQ(DirectoryEntries(folder).size(), 3U);
}

// A container of 8 KiB of data whose one stream spans a hole of 1 GiB: the extracted file has
// the stream's length and takes no more room on the disk than its data.
TEST_F(KestrinScanTest, ExtractCopiesAHoleAsAHole) {
    // A 1 GiB hole (2^30 bytes) between two 4096-byte islands of data.
    constexpr std::int64_t kHoleBytes = std::int64_t{1} << 30;
    const std::string sparse = scratch_ / "sparse.dat";
    // The first island begins with the start marker and the last one ends with the end marker. The
    // one stream thus spans the whole file: 4096 + 2^30 + 4096 bytes.
    testsupport::WriteSparseFile(sparse, 4096 + kHoleBytes + 4096,
                                 {{0, "SCHl" + std::string(4092, 'h')},
                                  {4096 + kHoleBytes, std::string(4091, 't') + "SCEl\x08"}});
    const std::string folder = scratch_ / "raw";
    const Outcome outcome = Run({"--extract", folder, sparse});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const std::string copy = folder + "/sparse.dat1.asf";
    // The copy has the stream's full length, hole included.
    EXPECT_EQ(std::filesystem::file_size(copy), static_cast<std::uintmax_t>(kHoleBytes + 8192));
    // Under 1 MiB allocated for a file of more than 1 GiB: the hole was not written out as zeros.
    EXPECT_LT(testsupport::AllocatedBytes(copy), 1 << 20);
}

// A file that --overwrite replaces passes on its permission bits, as the converter's own
// replacing does.
TEST_F(KestrinScanTest, OverwritingKeepsTheReplacedFilesMode) {
    // testsupport::StandIn in its "wav" mode sits in the scratch folder for the --wav case of the
    // loop below.
    const testsupport::StandIn standIn(scratch_.Path(), "wav");
    struct Case {
        const char* name;
        std::string option;
        std::string suffix;
    };
    // Both ways of writing an output: raw extraction, whose file is the row name, and conversion,
    // which adds ".wav".
    for (const Case& c : {Case{"extract", "--extract", ""}, Case{"wav", "--wav", ".wav"}}) {
        // Two modes: 0600, and 0740 with owner execute and group read. A mode that only matched a
        // default would not show that the mode is carried over.
        for (const std::filesystem::perms mode :
             {std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::perms::owner_all | std::filesystem::perms::group_read}) {
            // The mode is printed as an integer, so a failure names which of the two modes it was.
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(mode)));
            const std::string folder = scratch_ / "out";
            // A fresh folder for each case, so the file written below is the only existing one.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            const std::string mine = folder + "/" + Row(0) + c.suffix;
            testsupport::WriteFile(mine, "mine");
            std::filesystem::permissions(mine, mode);
            // --overwrite may come after the folder; the order of options does not matter.
            const Outcome outcome = Run({c.option, folder, "--overwrite", container_});
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_NE(ReadFile(mine), "mine");
            // The new content arrived, yet the file keeps the mode of the file it replaced.
            EXPECT_EQ(std::filesystem::status(mine).permissions(), mode);
        }
    }
}

// What an extraction or a batch killed outright leaves behind carries its process's id; a later
// run removes what is left of ended processes, of this user, and nothing else.
TEST_F(KestrinScanTest, LeftoversOfKilledRunsAreRemovedByTheNextRun) {
    const testsupport::StandIn standIn(scratch_.Path(), "wav");
    // The child ends at once and is reaped by waitpid. Its pid then names a process that is no
    // longer running.
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(ended);
    // The test's own pid is that of a running process: it is not the tool's, since the tool runs
    // as a child. Names that carry it must survive.
    const std::string running = std::to_string(::getpid());
    const std::string folder = scratch_ / "out";
    std::filesystem::create_directory(folder);
    // The names a later run removes: a part file of the ended process, and a hidden batch output
    // of it.
    const std::vector<std::string> ours{".kestrin-scan-" + gone + ".part",
                                        ".kestrin-batch-" + gone + "-7.wav"};
    // These are kept: the part name of a running process, a name with text after the pid, a name
    // without the leading dot, and an unrelated file.
    const std::vector<std::string> others{".kestrin-scan-" + running + ".part",
                                          ".kestrin-scan-" + gone + "x.part",
                                          "kestrin-scan-" + gone, "notes.txt"};
    for (const std::string& name : ours) {
        testsupport::WriteFile(folder + "/" + name, "left");
    }
    for (const std::string& name : others) {
        testsupport::WriteFile(folder + "/" + name, "keep");
    }
    // A batch folder of the ended process in TMPDIR, with a file inside. It must go together with
    // its contents.
    const std::string batchFolder = temporary_ + "/kestrin-batch-" + gone + "-Ab12Cd";
    std::filesystem::create_directory(batchFolder);
    testsupport::WriteFile(batchFolder + "/1.asf", "copied stream");
    // The same kind of folder for the running pid. It must stay.
    const std::string runningFolder = temporary_ + "/kestrin-batch-" + running + "-Ab12Cd";
    std::filesystem::create_directory(runningFolder);

    // --extract cleans the part files and --wav cleans the batch leftovers. Both runs write into
    // the same folder.
    EXPECT_EQ(Run({"--extract", folder, container_}).status, 0);
    EXPECT_EQ(Run({"--wav", folder, container_}).status, 0);

    // What survives is the kept names plus each row's raw file and its ".wav".
    std::vector<std::string> expected = others;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        expected.push_back(Row(i));
        expected.push_back(Row(i) + ".wav");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryEntries(folder), expected);
    // Only the running process's batch folder is left, and the --wav run leaves no batch folder of
    // its own.
    EXPECT_EQ(DirectoryEntries(temporary_),
              std::vector<std::string>{"kestrin-batch-" + running + "-Ab12Cd"});
}

// A folder that cannot be written is told once, for the folder, before anything is scanned;
// not once per stream, and not by the hidden name of a file written first.
TEST_F(KestrinScanTest, AFolderThatCannotBeWrittenIsToldOnceUpFront) {
    // When the test runs with the power to override permissions, a locked folder would still be
    // writable, so the test is skipped.
    if (!testsupport::CanRunWithoutPermissionOverride()) {
        GTEST_SKIP() << "running as root without CAP_SETPCAP: kestrin-scan cannot be made to "
                        "meet file permissions here";
    }
    const testsupport::StandIn standIn(scratch_.Path(), "wav");
    const std::string folder = scratch_ / "locked";
    std::filesystem::create_directory(folder);
    // Read and execute only: the folder can be listed but nothing can be created in it.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    for (const std::string option : {"--extract", "--wav"}) {
        SCOPED_TRACE(option);
        testsupport::ConverterLaunch launch{tool_, {option, folder, container_}, scratch_.Path()};
        // The tool is launched without that override, so the folder's permissions actually apply
        // to it.
        launch.withoutPermissionOverride = true;
        const Outcome outcome = Run(launch);
        EXPECT_EQ(outcome.status, 1);
        // One line naming the folder and the system's reason, for either option. There is no line
        // per stream.
        EXPECT_EQ(outcome.err,
                  "kestrin-scan: cannot write into " + folder + ": Permission denied\n");
        // Not even a hidden part file was created.
        EXPECT_EQ(DirectoryEntries(folder), std::vector<std::string>{});
    }
    // The write bit is given back, so the scratch folder can be removed after the test.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// A write that the system refuses (a full disk; here a file size limit, which standard error,
// a file too, must stay under) is told with the system's reason and the row's file.
TEST_F(KestrinScanTest, AFailedWriteOfAnExtractionSaysWhyAndWhere) {
    // One stream of 4 + 8192 + 5 = 8201 bytes, more than twice the limit set below.
    const std::string big = scratch_.Write("big.dat", "SCHl" + std::string(8192, 's') + "SCEl\x08");
    const std::string folder = scratch_ / "raw";
    testsupport::ConverterLaunch launch{tool_, {"--extract", folder, big}, scratch_.Path()};
    // Copying the stream passes 4096 bytes, and the system refuses the write ("File too large").
    // Standard error is a file too, so its text must stay under the limit.
    launch.fileSizeLimitBytes = 4096;
    const Outcome outcome = Run(launch);
    EXPECT_EQ(outcome.status, 1);
    // The reason names the row's file under the folder, not the hidden part file that was actually
    // written.
    EXPECT_EQ(outcome.err, "kestrin-scan: failed big.dat1.asf: Cannot write file \"" + folder +
                               "/big.dat1.asf\". File too large\n");
    // The part file was deleted, and no row file was made.
    EXPECT_EQ(DirectoryEntries(folder), std::vector<std::string>{});
}

// A container's name with a newline: each printed line stays one line, and the files keep the
// real name.
TEST_F(KestrinScanTest, NamesArePrintedEscapedAndWrittenAsTheyAre) {
    // A 17-byte container that is one stream, under a name with a newline in it.
    const std::string odd = scratch_.Write("two\nlines.big", "SCHl stream SCEl\x08");
    const std::string folder = scratch_ / "raw";
    // The listing prints the newline as a backslash and 'n', so each row stays on one line.
    EXPECT_EQ(Run(std::vector<std::string>{odd}).out,
              "two\\nlines.big1.asf\t0\t17\nFounded *.asf: 1\n");
    EXPECT_EQ(Run({"--extract", folder, odd}).status, 0);
    // On disk the file's name keeps the real newline.
    EXPECT_EQ(ReadFile(folder + "/two\nlines.big1.asf"), "SCHl stream SCEl\x08");
    // A second extraction skips the file, and both names in its line are escaped.
    EXPECT_EQ(Run({"--extract", folder, odd}).err, "kestrin-scan: skipped two\\nlines.big1.asf: " +
                                                       folder + "/two\\nlines.big1.asf exists\n");
}

// The streams that a scan finds before it breaks off are converted all the same; then the
// failure is told, and the exit status says it.
TEST_F(KestrinScanTest, WavConvertsTheStreamsFoundBeforeTheContainerFailsToRead) {
    // ConvertToWav is called in this process here rather than the tool being run, so that the read
    // fault set below applies to its reads.
    const testsupport::StandIn standIn(scratch_.Path(), "wav");
    const std::string first = "SCHl first SCEl\x08";
    // A second stream lies beyond 300 KiB of filler, past the point where reading fails.
    const std::string big =
        scratch_.Write("big.dat", first + std::string(300 * 1024, 'x') + "SCHl second SCEl\x08");
    const testsupport::faults::ScopedClear clearFaults;
    // The scan's first block is read; the next read fails.
    testsupport::faults::FailReadAfter(big, 256 * 1024);
    const std::string folder = scratch_ / "wav";
    cli::WavRequest request;
    request.files = {big};
    request.folder = folder;
    request.converterPath = scratch_ / "sx.exe";
    request.temporaryParent = temporary_;
    std::ostringstream err;
    // Stop never answers true, yet the result is 1 because the container could not be read to its
    // end.
    EXPECT_EQ(cli::ConvertToWav(request, err, cli::ProgressForm::Lines, [] { return false; }), 1);
    // The first stream is converted and counted "1 of 1": the second was never found. The
    // container's failure is told after the summary.
    EXPECT_EQ(WithoutTime(err.str()),
              "converted big.dat1.asf\nkestrin-scan: converted 1 of 1 streams into " + folder +
                  " (0 skipped, 0 failed, 0 cancelled)\nkestrin-scan: " + big +
                  ": Stream read error\n");
    // The output holds what testsupport::StandInWavFor gives for the first stream's bytes.
    EXPECT_EQ(ReadFile(folder + "/big.dat1.asf.wav"), testsupport::StandInWavFor(first));
}

// The real converter runs with two jobs. The middle stream fails with the header reason, and the
// other two convert.
TEST_F(KestrinScanTest, WavConvertsEveryStreamAndListsEachFailureWithItsReason) {
    InstallRealConverter();
    const std::string folder = scratch_ / "wav";
    const std::string reason = "the header block has an impossible size (4294967295 bytes)";
    const Outcome first = Run({"--wav", folder, "-j", "2", container_});
    // A single failed stream makes the whole run end with 1.
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.out, "");
    // One line per stream as it is done (standard error is no terminal here), then the summary.
    const std::size_t summary = first.err.find("kestrin-scan: converted");
    ASSERT_NE(summary, std::string::npos) << first.err;
    // Everything before the summary is the per-row lines of the Lines form. They are sorted
    // because two converters end in either order.
    EXPECT_EQ(SortedLines(first.err.substr(0, summary)),
              (std::vector<std::string>{"converted " + Row(0), "converted " + Row(2),
                                        "failed " + Row(1) + ": " + reason}));
    // The summary counts 2 of 3, and then lists the failure again with its reason.
    EXPECT_EQ(WithoutTime(first.err.substr(summary)),
              "kestrin-scan: converted 2 of 3 streams into " + folder +
                  " (0 skipped, 1 failed, 0 cancelled)\nkestrin-scan: failed " + Row(1) + ": " +
                  reason + "\n");
    // A failed row leaves no output file.
    EXPECT_EQ(DirectoryEntries(folder),
              (std::vector<std::string>{Row(0) + ".wav", Row(2) + ".wav"}));
    // The batch's private folder in TMPDIR is gone.
    EXPECT_EQ(DirectoryEntries(temporary_), std::vector<std::string>{});

    // Again: the two outputs are kept, and the failure is told once more.
    const std::string firstWav = ReadFile(folder + "/" + Row(0) + ".wav");
    testsupport::WriteFile(folder + "/" + Row(2) + ".wav", "mine");
    // Rows 0 and 2 have outputs and are skipped, and row 1 fails again. Nothing is converted (0 of
    // 3), and the status is 1.
    const Outcome again = Run({"--wav", folder, container_});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("skipped " + Row(2) + ": " + folder + "/" + Row(2) + ".wav exists\n"),
              std::string::npos);
    EXPECT_NE(again.err.find("converted 0 of 3 streams"), std::string::npos);
    EXPECT_EQ(ReadFile(folder + "/" + Row(2) + ".wav"), "mine");

    // With --overwrite, and the failing stream gone from the folder's concern: all converted.
    const Outcome overwritten = Run({"--wav", folder, "--overwrite", "-j1", container_});
    EXPECT_EQ(overwritten.status, 1);
    EXPECT_NE(overwritten.err.find("converted 2 of 3 streams"), std::string::npos);
    // Converting the same stream again gives the same bytes.
    EXPECT_EQ(ReadFile(folder + "/" + Row(0) + ".wav"), firstWav);
    EXPECT_NE(ReadFile(folder + "/" + Row(2) + ".wav"), "mine");
}

// The middle stream fails here as well, so the status is 1 even though the others convert.
TEST_F(KestrinScanTest, FlacConvertsEveryStreamIntoAFlacFileAtTheLevelAsked) {
    InstallRealConverter();
    const std::string folder = scratch_ / "flac";
    const Outcome outcome = Run({"--flac", folder, "--flac-level", "0", "-j", "2", container_});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("converted 2 of 3 streams into " + folder), std::string::npos)
        << outcome.err;
    EXPECT_EQ(DirectoryEntries(folder),
              (std::vector<std::string>{Row(0) + ".flac", Row(2) + ".flac"}));
    // The library decode with FLAC at level 0 is the expected output: the --flac-level value
    // reaches the converter.
    sx::OutputOptions flac;
    flac.format = sx::OutputFormat::Flac;
    flac.flacLevel = 0;
    // Only the rows the real converter can decode are checked.
    for (const std::size_t i : {0, 2}) {
        const std::vector<std::uint8_t> stream(streams_[i].begin(), streams_[i].end());
        const std::vector<std::uint8_t> expected = sx::DecodeToMemory(stream, flac).bytes;
        EXPECT_EQ(ReadFile(folder + "/" + Row(i) + ".flac"),
                  std::string(expected.begin(), expected.end()));
    }
    // Existing FLAC files are skipped as WAV files are.
    const Outcome again = Run({"--flac", folder, container_});
    EXPECT_NE(again.err.find("skipped " + Row(0) + ": " + folder + "/" + Row(0) + ".flac exists"),
              std::string::npos)
        << again.err;
}

// The loop options reach every converter of the batch; a stream whose loop points are bad is
// converted once, and the converter's note is told with it.
TEST_F(KestrinScanTest, LoopOptionsReachTheConverter) {
    InstallRealConverter();
    testsupport::StreamRecipe recipe;
    recipe.channels = 2;
    // Two blocks of 560 samples give 1120 samples, so the last sample is 1119.
    recipe.blockCounts = {560, 560};
    recipe.sampleRate = 22050;
    recipe.loopStart = 100;
    recipe.loopEnd = 999;
    const std::vector<std::uint8_t> looped = testsupport::EncodeStream(recipe).bytes;
    // A loop end of 1200 lies past sample 1119. That stream's loop points are ignored.
    recipe.loopEnd = 1200;
    const std::vector<std::uint8_t> bad = testsupport::EncodeStream(recipe).bytes;
    const std::string container = scratch_ / "music.big";
    testsupport::WriteFile(
        container, std::string(looped.begin(), looped.end()) + std::string(bad.begin(), bad.end()));
    const std::string folder = scratch_ / "looped";
    // Loop, fade and fade-delay values, with one converter so that the rows are converted one
    // after the other.
    const Outcome outcome = Run({"--wav", folder, "--loops", "1.5", "--fade", "0.02",
                                 "--fade-delay", "0.01", "-j", "1", container});
    // A stream converted with a note about its loop points is still a success.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The converter's note appears in parentheses after the row's "converted" line.
    EXPECT_NE(outcome.err.find("converted music.big2.asf (loop points ignored: the loop end 1200 "
                               "is past the last sample 1119)\n"),
              std::string::npos)
        << outcome.err;
    sx::OutputOptions options;
    // The decode options that the given --loops, --fade and --fade-delay values must amount to.
    options.loop = {sx::LoopMode::Repeat, 1.5, 0.02, 0.01};
    const std::vector<std::uint8_t> expected = sx::DecodeToMemory(looped, options).bytes;
    EXPECT_EQ(ReadFile(folder + "/music.big1.asf.wav"),
              std::string(expected.begin(), expected.end()));
    // The bad stream is decoded once with default options, with no looping applied.
    const std::vector<std::uint8_t> once = sx::DecodeToWav(bad).wav;
    EXPECT_EQ(ReadFile(folder + "/music.big2.asf.wav"), std::string(once.begin(), once.end()));

    // The details show the loop, and why the bad one is ignored.
    const Outcome details = Run({"--details", container});
    EXPECT_EQ(details.status, 0);
    // The streams lie back to back, so the second starts where the first ends and ends at the
    // container's size.
    const std::string end = std::to_string(looped.size());
    const std::string size = std::to_string(looped.size() + bad.size());
    EXPECT_EQ(details.out, "music.big1.asf\t0\t" + end +
                               "\t4-bit ADPCM\t2\t22050\t1120\t100-1000\t" +
                               "0:00.005-0:00.045\t\nmusic.big2.asf\t" + end + "\t" + size +
                               "\t4-bit ADPCM\t2\t22050\t1120\tignored\t-\t\n");
    // The details also tell on standard error why the loop of the second row is ignored.
    EXPECT_EQ(details.err,
              "kestrin-scan: music.big2.asf: loop points ignored: the loop end 1200 is past the "
              "last sample 1119\n");
}

// A movie whose audio comes in two language tracks around a stream with the default ids: every
// one is a row, told by its language in the details, extracted and converted like any other.
TEST_F(KestrinScanTest, TheAudioOfAMovieInEveryLanguageIsListedExtractedAndConverted) {
    InstallRealConverter();
    testsupport::StreamRecipe english;
    english.channels = 2;
    english.blockCounts = {56, 84, 28};
    english.sampleRate = 22050;
    // The French track copies the English recipe, then changes its kind and seed, so its bytes
    // differ.
    testsupport::StreamRecipe french = english;
    french.kind = testsupport::StreamKind::Ima;
    french.seed = 7;
    // The music track's channels are left at the recipe's default, which the details show as 1.
    testsupport::StreamRecipe music;
    music.kind = testsupport::StreamKind::Pcm16Interleaved;
    music.blockCounts = {100, 100};
    music.sampleRate = 22050;
    testsupport::MovieRecipe recipe;
    // An empty language means the stream has the default ids, and no language shows in the
    // details.
    recipe.audio = {{testsupport::EncodeStream(english).bytes, "EN"},
                    {testsupport::EncodeStream(music).bytes, ""},
                    {testsupport::EncodeStream(french).bytes, "FR"}};
    const testsupport::Movie movie = testsupport::BuildMovie(recipe);
    const std::string path = scratch_ / "intro.vp6";
    testsupport::WriteFile(path, std::string(movie.bytes.begin(), movie.bytes.end()));
    const auto row = [&](std::size_t i) {
        const testsupport::Span& span = movie.spans[i];
        return "intro.vp6" + std::to_string(i + 1) + ".asf\t" + std::to_string(span.start) + "\t" +
               std::to_string(span.end);
    };
    // The spans are in order, so row numbers follow the order of the tracks in the movie.
    ASSERT_LT(movie.spans[0].start, movie.spans[1].start);
    ASSERT_LT(movie.spans[1].start, movie.spans[2].start);

    const Outcome listed = Run(std::vector<std::string>{path});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, row(0) + "\n" + row(1) + "\n" + row(2) + "\nFounded *.asf: 3\n");

    const Outcome details = Run({"--details", path});
    EXPECT_EQ(details.status, 0);
    // The sample counts are 56 + 84 + 28 = 168 for the language tracks and 100 + 100 = 200 for the
    // music. The language appears in the last column.
    EXPECT_EQ(details.out, row(0) + "\t4-bit ADPCM\t2\t22050\t168\tnone\t-\tEnglish\n" + row(1) +
                               "\tPCM 16-bit LE interleaved\t1\t22050\t200\tnone\t-\t\n" + row(2) +
                               "\tDVI/IMA ADPCM\t2\t22050\t168\tnone\t-\tFrench\n");
    EXPECT_EQ(details.err, "");

    const std::string extracted = scratch_ / "extracted";
    EXPECT_EQ(Run({"--extract", extracted, path}).status, 0);
    const std::string wavs = scratch_ / "wav";
    const Outcome converted = Run({"--wav", wavs, path});
    EXPECT_EQ(converted.status, 0) << converted.err;
    for (std::size_t i = 0; i < recipe.audio.size(); ++i) {
        const std::string name = "intro.vp6" + std::to_string(i + 1) + ".asf";
        const testsupport::Span& span = movie.spans[i];
        // The extracted file is exactly the span's bytes in the movie.
        EXPECT_EQ(ReadFile(extracted + "/" + name),
                  std::string(movie.bytes.begin() + span.start, movie.bytes.begin() + span.end));
        // The track's WAV is the one its stream with the default ids gives.
        const std::string alone = scratch_ / ("alone" + std::to_string(i) + ".asf");
        testsupport::WriteFile(
            alone, std::string(recipe.audio[i].stream.begin(), recipe.audio[i].stream.end()));
        testsupport::ConverterProcess sx(
            {KESTRIN_SX_PATH, {"-wave", alone, "-=" + alone + ".wav"}, scratch_.Path()});
        ASSERT_TRUE(sx.Wait());
        ASSERT_EQ(sx.ExitCode(), 0) << sx.Errors();
        EXPECT_EQ(ReadFile(wavs + "/" + name + ".wav"), ReadFile(alone + ".wav")) << name;
    }
}

// With testsupport::StandIn in its "wav" mode, even the middle stream converts, so all three
// succeed and the status is 0.
TEST_F(KestrinScanTest, WavExitsWithZeroWhenEveryStreamConverts) {
    const testsupport::StandIn standIn(scratch_.Path(), "wav");
    const std::string folder = scratch_ / "wav";
    const Outcome outcome = Run({"--wav", folder, container_});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.err.find("converted 3 of 3 streams"), std::string::npos);
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        EXPECT_EQ(ReadFile(folder + "/" + Row(i) + ".wav"),
                  testsupport::StandInWavFor(streams_[i]));
    }
}

// No sx.exe in the scratch folder. The message gives the path beside the tool where it was looked
// for.
TEST_F(KestrinScanTest, WavWithoutTheConverterBesideItFails) {
    const Outcome outcome = Run({"--wav", scratch_ / "wav", container_});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "kestrin-scan: cannot find the converter " + scratch_ / "sx.exe\n");
}

// The stand-ins hold their outputs open until released; the signal comes while they do.
TEST_F(KestrinScanTest, InterruptedWavEndsItsConvertersAndLeavesNoPartialFile) {
    // In its "slow" mode, testsupport::StandIn records each converter's pid in standin.pid and
    // holds its output open.
    const testsupport::StandIn standIn(scratch_.Path(), "slow");
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        // The pid record of the previous signal is removed, so the wait below counts only this
        // run's converters.
        std::filesystem::remove(scratch_ / "standin.pid");
        const std::string folder = scratch_ / "wav";
        testsupport::ConverterProcess process(
            {tool_, {"--wav", folder, "-j", "2", container_}, scratch_.Path()});
        // The signal is sent only once both converters have recorded their pids and their two
        // outputs are in the folder.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            return testsupport::RecordedPids(scratch_ / "standin.pid").size() == 2 &&
                   DirectoryEntries(folder).size() == 2;
        }));
        ::kill(process.Pid(), signalNumber);
        ASSERT_TRUE(process.Wait());
        // The tool exits with 128 plus the signal's number.
        EXPECT_EQ(process.ExitCode(), 128 + signalNumber);
        EXPECT_NE(process.Errors().find("converted 0 of 3 streams into " + folder),
                  std::string::npos);
        // All three rows are cancelled: the two that were running and the one still waiting. The
        // stop line follows the summary.
        EXPECT_NE(process.Errors().find("(0 skipped, 0 failed, 3 cancelled)\n"
                                        "kestrin-scan: stopped by signal " +
                                        std::to_string(signalNumber) + "\n"),
                  std::string::npos)
            << process.Errors();
        EXPECT_TRUE(standIn.Ended());
        // The outputs that were being written are gone from the folder, and the batch folder is
        // gone from TMPDIR.
        EXPECT_EQ(DirectoryEntries(folder), std::vector<std::string>{});
        EXPECT_EQ(DirectoryEntries(temporary_), std::vector<std::string>{});
    }
}

// A container of many long streams, so that the extraction is still at work when the signal
// comes; whatever it wrote by then is whole, and nothing else is left in the folder.
TEST_F(KestrinScanTest, InterruptedExtractLeavesOnlyWholeStreams) {
    // 2000 streams of 100 KiB, about 195 MiB, written as a sparse file.
    constexpr std::int64_t kStreams = 2000;
    constexpr std::int64_t kStreamBytes = 100 * 1024;
    std::map<std::int64_t, std::string> islands;
    for (std::int64_t i = 0; i < kStreams; ++i) {
        // Each stream starts on a multiple of kStreamBytes and ends with the 5-byte end marker at
        // its last bytes, so each is exactly kStreamBytes long.
        islands[i * kStreamBytes] = "SCHl";
        islands[(i + 1) * kStreamBytes - 5] = "SCEl\x08";
    }
    const std::string big = scratch_ / "big.dat";
    testsupport::WriteSparseFile(big, kStreams * kStreamBytes, islands);
    const std::string folder = scratch_ / "raw";
    testsupport::ConverterProcess process({tool_, {"--extract", folder, big}, scratch_.Path()});
    // Waiting for two files shows that the extraction is at work.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return DirectoryEntries(folder).size() >= 2; }));
    ::kill(process.Pid(), SIGINT);
    ASSERT_TRUE(process.Wait());
    ASSERT_EQ(process.ExitCode(), 128 + SIGINT) << "the extraction ended before the signal";
    // The only line on standard error is the stop line: no stream was told as failed.
    EXPECT_EQ(process.Errors(), "kestrin-scan: stopped by signal 2\n");
    const std::vector<std::string> written = DirectoryEntries(folder);
    EXPECT_LT(written.size(), static_cast<std::size_t>(kStreams));
    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        // Every name starts with "big.dat", so no hidden part file was left.
        ASSERT_EQ(name.rfind("big.dat", 0), 0U);
        // Every file there has the full stream's length.
        EXPECT_EQ(std::filesystem::file_size(folder + "/" + name),
                  static_cast<std::uintmax_t>(kStreamBytes));
    }
}

}  // namespace

namespace {

// A game's folder: nested folders, names that need escaping, a link to a file and one to the
// folder above, a named pipe, a link that leads nowhere and a file without streams.
class KestrinScanFolderTest : public KestrinScanTest {
  protected:
    // The tree, relative to game_: two containers at the top, two in music and its "level 1"
    // subfolder, a file and a folder that give no rows, two links that are scanned or not
    // followed, and a link and a pipe that are told as skipped.
    void SetUp() override {
        KestrinScanTest::SetUp();
        std::filesystem::create_directories(game_ + "/music/level 1");
        std::filesystem::create_directories(game_ + "/empty");
        // Two 13-byte streams joined by "--", at 0 to 13 and 15 to 28.
        testsupport::WriteFile(game_ + "/b.big", "SCHl b1 SCEl\x08--SCHl b2 SCEl\x08");
        testsupport::WriteFile(game_ + "/music/level 1/x\ny.big", "SCHl xy SCEl\x08");
        // Two leading bytes put this stream at 2 to 15.
        testsupport::WriteFile(game_ + "/music/a.big", "..SCHl ma SCEl\x08");
        testsupport::WriteFile(game_ + "/none.dat", "nothing");
        // A link to a file is scanned under its own name, and gives the same rows as b.big.
        std::filesystem::create_symlink("b.big", game_ + "/link.big");
        // A link to the folder above must not be followed. No row comes from "music/up".
        std::filesystem::create_symlink("..", game_ + "/music/up");
        std::filesystem::create_symlink("gone", game_ + "/dangling");
        // EXPECT rather than ASSERT, so SetUp goes on if the pipe cannot be made.
        EXPECT_EQ(::mkfifo((game_ + "/music/pipe").c_str(), 0600), 0);
    }

    const std::string game_ = scratch_ / "game";
};

TEST_F(KestrinScanFolderTest, ListsFoldersAndFilesTellsWhatItSkippedAndCountsAll) {
    // The folder's rows come first with their paths below it, then the container's. All of them
    // count toward the 9. The two skipped entries make the status 1.
    const Outcome outcome = Run({game_, container_});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
              "b.big1.asf\t0\t13\n"
              "b.big2.asf\t15\t28\n"
              "link.big1.asf\t0\t13\n"
              "link.big2.asf\t15\t28\n"
              "music/a.big1.asf\t2\t15\n"
              "music/level 1/x\\ny.big1.asf\t0\t13\n" +
                  Row(0) + "\t" + Offsets(0) + "\n" + Row(1) + "\t" + Offsets(1) + "\n" + Row(2) +
                  "\t" + Offsets(2) + "\nFounded *.asf: 9\n");
    // The dangling link and the pipe are told by their full paths. The file without streams and
    // the empty folder are not told at all.
    EXPECT_EQ(outcome.err, "kestrin-scan: skipped " + game_ +
                               "/dangling: No such file or directory\n"
                               "kestrin-scan: skipped " +
                               game_ + "/music/pipe: it is a named pipe, not a regular file\n");

    // A tree without anything to skip ends well; a missing argument is an error before any row.
    std::filesystem::remove(game_ + "/dangling");
    std::filesystem::remove(game_ + "/music/pipe");
    // With nothing left to skip in it, the music subtree lists with status 0.
    EXPECT_EQ(Run(std::vector<std::string>{game_ + "/music"}).status, 0);
    // A missing argument ends the run before any row is printed, even for game_, which came first.
    const Outcome missing = Run({game_, scratch_ / "nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "kestrin-scan: Cannot open file \"" + scratch_ / "nothing" +
                               "\". No such file or directory\n");
}

TEST_F(KestrinScanFolderTest, DetailsExtractAndWavKeepTheSubfolders) {
    const Outcome details = Run({"--details", game_});
    // The status is 1 because of the dangling link and the pipe, as in the listing.
    EXPECT_EQ(details.status, 1);
    std::vector<std::string> rows;
    // Only the row names, the text before the first tab, are compared.
    for (const std::string& line : testsupport::Lines(details.out)) {
        rows.push_back(line.substr(0, line.find('\t')));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"b.big1.asf", "b.big2.asf", "link.big1.asf",
                                              "link.big2.asf", "music/a.big1.asf",
                                              "music/level 1/x\\ny.big1.asf"}));

    const std::string raw = scratch_ / "raw";
    const Outcome extracted = Run({"--extract", raw, game_});
    // Skipped entries make an extraction's status 1, though every row was written.
    EXPECT_EQ(extracted.status, 1);
    EXPECT_EQ(ReadFile(raw + "/b.big2.asf"), "SCHl b2 SCEl\x08");
    EXPECT_EQ(ReadFile(raw + "/music/a.big1.asf"), "SCHl ma SCEl\x08");
    EXPECT_EQ(ReadFile(raw + "/music/level 1/x\ny.big1.asf"), "SCHl xy SCEl\x08");
    // Subfolders are made only for rows: there is no "empty" folder, and no folder for the link to
    // the folder above.
    EXPECT_EQ(DirectoryEntries(raw),
              (std::vector<std::string>{"b.big1.asf", "b.big2.asf", "link.big1.asf",
                                        "link.big2.asf", "music"}));

    // Across the files of the tree, two converters at once.
    const testsupport::StandIn standIn(scratch_.Path(), "wav");
    const std::string wavs = scratch_ / "wav";
    // Two converters work across the files of the whole tree.
    const Outcome converted = Run({"--wav", wavs, "-j", "2", game_});
    // Every stream converts (6 of 6), yet the skipped entries make the status 1.
    EXPECT_EQ(converted.status, 1);
    EXPECT_NE(WithoutTime(converted.err)
                  .find("kestrin-scan: converted 6 of 6 streams into " + wavs +
                        " (0 skipped, 0 failed, 0 cancelled)"),
              std::string::npos)
        << converted.err;
    EXPECT_NE(converted.err.find("kestrin-scan: skipped " + game_ +
                                 "/music/pipe: it is a named pipe, not a regular file\n"),
              std::string::npos);
    EXPECT_EQ(ReadFile(wavs + "/music/level 1/x\ny.big1.asf.wav"),
              testsupport::StandInWavFor("SCHl xy SCEl\x08"));
    EXPECT_EQ(ReadFile(wavs + "/b.big2.asf.wav"), testsupport::StandInWavFor("SCHl b2 SCEl\x08"));
    // Nothing is left in TMPDIR after the batch.
    EXPECT_EQ(DirectoryEntries(temporary_), std::vector<std::string>{});
}

// A subfolder of the output folder is never made through a symbolic link that stands in its
// place: the rows of that folder fail, and nothing is written where the link leads.
TEST_F(KestrinScanFolderTest, ALinkInThePlaceOfASubfolderIsNotFollowed) {
    const std::string raw = scratch_ / "raw";
    const std::string elsewhere = scratch_ / "elsewhere";
    std::filesystem::create_directories(raw);
    std::filesystem::create_directories(elsewhere);
    // The output's "music" is a link to another folder before the extraction starts.
    std::filesystem::create_symlink(elsewhere, raw + "/music");
    const Outcome extracted = Run({"--extract", raw, game_});
    EXPECT_EQ(extracted.status, 1);
    // The row is told as failed, naming the folder and why it could not be made.
    EXPECT_NE(extracted.err.find("kestrin-scan: failed music/a.big1.asf: Cannot create folder \"" +
                                 raw + "/music\". A symbolic link stands in its place\n"),
              std::string::npos)
        << extracted.err;
    // Nothing was written where the link leads.
    EXPECT_EQ(DirectoryEntries(elsewhere), std::vector<std::string>{});
    // Rows outside that subfolder are written as usual.
    EXPECT_EQ(ReadFile(raw + "/b.big1.asf"), "SCHl b1 SCEl\x08");
}

}  // namespace
