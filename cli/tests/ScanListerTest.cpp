/*
 * Tests ListStreams, which scans a file for streams and writes one tab-separated line per stream
 * to the output stream, followed by a count line, then returns 0. Each line holds the file name
 * with a 1-based index and .asf, then the start offset, then the end offset. On failure it writes
 * a kestrin-scan prefixed message to the error stream and returns 1. Each test writes its input
 * into the fixture's scratch directory and compares the captured text of out_ and err_. The last
 * test swaps out_ for a counting streambuf, so its millions of lines are never held in memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/ScanLister.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using cli::ListStreams;

using namespace std::string_literals;

class ScanListerTest : public ::testing::Test {
  protected:
    // Sends the listing into the fixture's two string streams so stdout and stderr text can be
    // checked apart; tests that list more than once empty them with str("") first.
    int List(const std::string& path) { return ListStreams(path, out_, err_); }

    testsupport::ScratchDirectory dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(ScanListerTest, PrintsOneLinePerStreamThenTheCount) {
    // Traced: SCHl at 2 through the byte after SCEl gives 2 to 14, ends being exclusive; after yy,
    // 16 to 27, with the NULs kept inside the stream; the last SCHl, at 27, has no end marker, so
    // its stream runs to the file end at 34.
    const std::string path = dir_.Write("music.dat", "xxSCHlabcSCEl\x08yySCHl\0\0SCEl\x08SCHlcut"s);

    EXPECT_EQ(List(path), 0);
    EXPECT_EQ(out_.str(),
              "music.dat1.asf\t2\t14\n"
              "music.dat2.asf\t16\t27\n"
              "music.dat3.asf\t27\t34\n"
              "Founded *.asf: 3\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(ScanListerTest, AnEmptyFileHoldsNoStream) {
    EXPECT_EQ(List(dir_.Write("empty.dat", "")), 0);
    EXPECT_EQ(out_.str(), "Founded *.asf: 0\n");
}

TEST_F(ScanListerTest, AFailurePrintsItsTextToTheErrorStreamAlone) {
    // The path is built but never created, so opening it fails and the system's error text follows
    // the quoted name.
    const std::string missing = dir_ / "gone.dat";
    EXPECT_EQ(List(missing), 1);
    EXPECT_EQ(err_.str(),
              "kestrin-scan: Cannot open file \"" + missing + "\". No such file or directory\n");
    EXPECT_EQ(out_.str(), "");

    // A folder is listed as the files in it: here none.
    err_.str("");
    const std::string directory = testsupport::WithoutTrailingSlash(dir_.Path());
    EXPECT_EQ(List(directory), 0);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(out_.str(), "Founded *.asf: 0\n");
}

TEST_F(ScanListerTest, AFileThatIsNoRegularFileIsRefusedWithoutBeingRead) {
    // /dev/zero never reaches end of file, so it must be refused by its file type before any read.
    EXPECT_EQ(List("/dev/zero"), 1);
    EXPECT_EQ(err_.str(),
              "kestrin-scan: Cannot scan file \"/dev/zero\": it is a character device, not a "
              "regular file\n");
    EXPECT_EQ(out_.str(), "");
}

// A container's name may hold any byte but '/'. Each line stays one line, and a tab stays the
// columns' separator: control characters and backslashes are printed as C escapes, as ls -b
// prints them; anything else, UTF-8 too, as it is.
TEST_F(ScanListerTest, ControlCharactersInTheNameArePrintedAsEscapes) {
    struct Case {
        std::string name;
        std::string printed;
    };
    const std::vector<Case> cases{
        {"two\nlines.dat", "two\\nlines.dat"},
        {"tab\there", "tab\\there"},
        {"bell\a back\\slash", "bell\\a back\\\\slash"},
        {"escape\x1b[31m red", "escape\\033[31m red"},
        {"delete\x7f", "delete\\177"},
        {"Mus\xc3\xad"
         "ca del juego",
         "Mus\xc3\xad"
         "ca del juego"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        out_.str("");
        // Every case holds the same 10-byte stream (SCHl, x, SCEl, one byte), so only the printed
        // name differs.
        const std::string path = dir_.Write(c.name, "SCHlxSCEl\x08"s);
        EXPECT_EQ(List(path), 0);
        EXPECT_EQ(out_.str(), c.printed + "1.asf\t0\t10\nFounded *.asf: 1\n");
    }
}

TEST_F(ScanListerTest, OffsetsPastFourGibibytesArePrintedWhole) {
    constexpr std::int64_t kSize = std::int64_t{5} << 30;
    const std::string stream = "SCHl" + std::string(20, 's') + "SCEl\x08"s;
    const std::string path = dir_ / "disc.iso";
    // 5 GiB sparse file: the first 29-byte stream starts at 4 GiB + 7 = 4294967303 and ends at
    // 4294967332, and the second ends exactly at 5368709120, so offsets above 32 bits must survive
    // both reading and printing.
    testsupport::WriteSparseFile(path, kSize,
                                 {{(std::int64_t{4} << 30) + 7, stream},
                                  {kSize - static_cast<std::int64_t>(stream.size()), stream}});

    EXPECT_EQ(List(path), 0);
    EXPECT_EQ(out_.str(),
              "disc.iso1.asf\t4294967303\t4294967332\n"
              "disc.iso2.asf\t5368709091\t5368709120\n"
              "Founded *.asf: 2\n");
}

TEST_F(ScanListerTest, AReadThatFailsPartWayEndsTheListWithoutTheCount) {
    std::string bytes;
    // 100 streams of 10009 bytes make 1000900 bytes; 59 streams end by 590531, so a failure at
    // 600000 falls inside the 60th, after earlier streams could be listed.
    for (int i = 0; i < 100; ++i) {
        bytes += "SCHl" + std::string(10000, 's') + "SCEl\x08"s;
    }
    const std::string path = dir_.Write("music.dat", bytes);
    testsupport::faults::ScopedClear clearFaults;
    testsupport::faults::FailReadAfter(path, 600000);

    EXPECT_EQ(List(path), 1);

    EXPECT_EQ(err_.str(), "kestrin-scan: " + path + ": Stream read error\n");
    // The streams found before the failure, each line whole, and no count.
    const std::string out = out_.str();
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with the first stream's line.
    EXPECT_EQ(out.rfind("music.dat1.asf\t0\t10009\n", 0), 0u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find("Founded"), std::string::npos);
}

// Keeps the first and the last bytes written to it, and counts them and the lines.
class OutputSummary : public std::streambuf {
  public:
    std::string head;
    std::string tail;
    std::int64_t bytes = 0;
    std::int64_t lines = 0;

  protected:
    // With no put area ever set, every write lands here. head grows only until it holds 100 bytes.
    // tail keeps the last 100 bytes seen: a 30-byte tail plus a 90-byte piece keeps bytes 20
    // onward of the 120.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::string piece(text, static_cast<std::size_t>(count));
        if (head.size() < 100) {
            head += piece.substr(0, 100 - head.size());
        }
        tail = (tail + piece)
                   .substr(tail.size() + piece.size() > 100 ? tail.size() + piece.size() - 100 : 0);
        bytes += count;
        for (const char c : piece) {
            lines += c == '\n' ? 1 : 0;
        }
        return count;
    }
    // Single characters arrive here because the put area is empty; routing them through xsputn
    // keeps every count in one place.
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char byte = traits_type::to_char_type(c);
            xsputn(&byte, 1);
        }
        return c;
    }
};

TEST_F(ScanListerTest, ListsSevenMillionTinyStreamsOfADenseFileOneLineEach) {
    // 64 MiB of nothing but streams of 9 bytes each, back to back.
    constexpr std::int64_t kStreams = 7456540;
    // 7456540 streams of 9 bytes make 67108860 bytes, 4 short of 64 MiB; the last one starts at 9
    // * 7456539 = 67108851.
    const std::string one = "SCHlSCEl\x08"s;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(kStreams) * one.size());
    for (std::int64_t i = 0; i < kStreams; ++i) {
        bytes += one;
    }
    const std::string path = dir_.Write("dense.dat", bytes);
    // Frees the 64 MiB buffer before listing, so the file on disk is the only copy during the
    // scan.
    bytes.clear();
    bytes.shrink_to_fit();
    OutputSummary summary;
    std::ostream out(&summary);

    EXPECT_EQ(ListStreams(path, out, err_), 0);

    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(summary.lines, kStreams + 1);
    // The first three lines take 19 + 20 + 21 = 60 bytes, within the 100 that head keeps.
    EXPECT_EQ(summary.head.substr(0, 60),
              "dense.dat1.asf\t0\t9\ndense.dat2.asf\t9\t18\ndense.dat3.asf\t18\t27\n");
    // The leading newline shows that the last stream's line begins a line of its own.
    const std::string end = "\ndense.dat7456540.asf\t67108851\t67108860\nFounded *.asf: 7456540\n";
    EXPECT_EQ(summary.tail.substr(summary.tail.size() - end.size()), end);
    // Every line as long as its numbers make it: none is missing, doubled or cut.
    std::int64_t expectedBytes = std::string("Founded *.asf: 7456540\n").size();
    // Line i+1 costs the 9-byte name, 4 for .asf and 3 for two tabs and the newline, plus the
    // digits of its index, its start 9i and its end 9i+9.
    for (std::int64_t i = 0; i < kStreams; ++i) {
        expectedBytes +=
            9 + 4 + 3 +
            static_cast<std::int64_t>(std::to_string(i + 1).size() + std::to_string(9 * i).size() +
                                      std::to_string(9 * i + 9).size());
    }
    EXPECT_EQ(summary.bytes, expectedBytes);
}

}  // namespace
