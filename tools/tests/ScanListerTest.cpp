/*
 * Tests tools::ListStreams through a fixture that writes files into a scratch directory and
 * captures what it prints to the output and error streams, checking the listed streams, the
 * closing count, the return code and the error texts.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/ScratchDirectory.h"
#include "tools/ScanLister.h"

namespace {

using tools::ListStreams;

using namespace std::string_literals;

class ScanListerTest : public ::testing::Test {
  protected:
    int List(const std::string& path) { return ListStreams(path, out_, err_); }

    testsupport::ScratchDirectory dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(ScanListerTest, PrintsOneLinePerStreamThenTheCount) {
    // The s suffix keeps the two NUL bytes; without it the text would stop at offset 20. The
    // expected ranges start at each "SCHl" (2, 16, 27), and the third, which has no "SCEl" after
    // it, runs to the file's end at 34.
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
    const std::string missing = dir_ / "gone.dat";
    EXPECT_EQ(List(missing), 1);
    EXPECT_EQ(err_.str(), "Cannot open file \"" + missing + "\". No such file or directory\n");
    EXPECT_EQ(out_.str(), "");

    // Cleared so that the second check sees only the text of the directory case.
    err_.str("");
    const std::string directory = testsupport::WithoutTrailingSlash(dir_.Path());
    EXPECT_EQ(List(directory), 1);
    EXPECT_EQ(err_.str(), "Cannot open file \"" + directory + "\". Is a directory\n");
}

}  // namespace
