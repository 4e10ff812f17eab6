/*
 * Tests the single-file Open File scan on containers built in memory. ScanRun saves the bytes as
 * "music.dat" in a scratch directory, points the host's chosen path at it and runs OpenFile with a
 * given read block size. ExpectListed then checks spans, counts, row names, the count message,
 * status and progress. Hand-built cases place markers around multiples of 100000 bytes; track and
 * movie cases add language tracks; random seeds are checked against StreamsByTheRule. Every case
 * is run with several block sizes, so results must not depend on how reads split the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/ContainerReader.h"
#include "catalogue/OpenFile.h"
#include "tests/support/ContainerBuilder.h"
#include "tests/support/HeadlessScanHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StreamRule.h"
#include "tests/support/sx/MovieCases.h"

namespace {

using catalogue::StreamCatalogue;

using testsupport::ContainerBuilder;
using testsupport::Span;

// Used only to place bytes at or around multiples of 100000, the window borders named by the case
// names.
constexpr std::size_t kWindow = 100000;

struct ScanCase {
    const char* name;
    std::function<ContainerBuilder()> build;
};

// Runs the Open File command on bytes saved as "music.dat", reading the file in blocks of
// blockBytes (0: the normal size, which holds most of these files whole).
struct ScanRun {
    // Members are destroyed in reverse order, so dir, and with it the file, outlives the catalogue
    // and host.
    ScanRun(const std::string& bytes, std::size_t blockBytes) {
        path = dir.Write("music.dat", bytes);
        host.chosenPath = path;
        // A block size of 0 selects kReadBlockBytes.
        OpenFile(catalogue, host, blockBytes != 0 ? blockBytes : catalogue::kReadBlockBytes);
    }
    testsupport::ScratchDirectory dir;
    std::string path;
    StreamCatalogue catalogue;
    testsupport::HeadlessScanHost host;
};

// Lets gtest print a parameter by its name instead of its bytes. It must sit in the parameter
// type's namespace to be found, which is why MovieCase's printer is placed in testsupport.
void PrintTo(const ScanCase& scanCase, std::ostream* out) {
    *out << scanCase.name;
}

}  // namespace

namespace testsupport {

void PrintTo(const MovieCase& movieCase, std::ostream* out) {
    *out << movieCase.name;
}

}  // namespace testsupport

namespace {

class ScanCaseTest : public ::testing::TestWithParam<ScanCase> {};

// The command lists exactly the expected streams, with their rows, the count and the progress.
void ExpectListed(const ContainerBuilder& container, const std::vector<Span>& expected,
                  std::size_t blockBytes) {
    ScanRun run(container.bytes, blockBytes);

    EXPECT_EQ(testsupport::Listed(run.catalogue), expected);
    EXPECT_EQ(run.catalogue.StreamCount(), static_cast<std::int32_t>(expected.size()));
    // Every listed stream must also have received an end, including the truncated ones.
    EXPECT_EQ(run.catalogue.EndCount(), run.catalogue.StreamCount());

    std::vector<std::string> names;
    // Row names are numbered from 1: "music.dat1.asf", "music.dat2.asf", ...
    for (std::size_t i = 1; i <= expected.size(); ++i) {
        names.push_back("music.dat" + std::to_string(i) + ".asf");
    }
    EXPECT_EQ(run.host.rows, names);
    EXPECT_EQ(run.host.messages,
              std::vector<std::string>{"Founded *.asf: " + std::to_string(expected.size())});
    EXPECT_EQ(run.host.status, "music.dat");
    EXPECT_EQ(run.host.progress.Min(), 1);
    // The maximum is the file size but at least 1, so the empty file shows 1 to 1; the position is
    // back at 1 after the scan.
    EXPECT_EQ(run.host.progress.Max(),
              std::max<std::int32_t>(1, static_cast<std::int32_t>(container.bytes.size())));
    EXPECT_EQ(run.host.progress.Position(), 1);
}

TEST_P(ScanCaseTest, ListsExactlyTheStreamsOfTheFile) {
    const ContainerBuilder container = GetParam().build();
    const std::vector<Span> expected = container.Expected();
    // 7-byte blocks make markers straddle reads, while the default reads most of these files
    // whole.
    for (const std::size_t blockBytes : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockBytes));
        ExpectListed(container, expected, blockBytes);
    }
}

// Gaps of kWindow - 1, - 2 and - 4 start the stream at 99999, 99998 and 99996, so, for the
// four-byte start marker the case names imply, the marker crosses or just fills the first window's
// end. 2 * kWindow - 5 starts it at 199995.
const ScanCase kScanCases[] = {
    {"SingleStreamAtZero", [] { return ContainerBuilder().Stream(20); }},
    {"StreamAfterAGapLongerThanAWindow", [] { return ContainerBuilder().Gap(250000).Stream(10); }},
    {"StreamFarBehindThePreviousOne",
     [] { return ContainerBuilder().Stream(10).Gap(3 * kWindow + 17, 'x').Stream(10); }},
    {"StartMarkerCrossingTheFirstWindowsEnd",
     [] { return ContainerBuilder().Gap(kWindow - 2).Stream(10); }},
    {"StartMarkerStartingOneByteBeforeTheFirstWindowsEnd",
     [] { return ContainerBuilder().Gap(kWindow - 1).Stream(10); }},
    {"StartMarkerFillingTheFirstWindowsLastFourBytes",
     [] { return ContainerBuilder().Gap(kWindow - 4).Stream(10); }},
    {"StartMarkerCrossingTheEndOfAWindowAfterAStream",
     [] { return ContainerBuilder().Stream(10).Gap(kWindow - 2, 'x').Stream(10); }},
    {"StartMarkerCrossingTheEndOfAnOverlappingWindow",
     [] { return ContainerBuilder().Gap(2 * kWindow - 3 - 2).Stream(10); }},
    {"EndPatternAheadOfTheStartMarkerIsPassedOver",
     [] { return ContainerBuilder().Raw(testsupport::Bytes("SCEl\x08")).Gap(3).Stream(10); }},
    {"EndPatternDirectlyBehindTheStartMarker", [] { return ContainerBuilder().Stream(0); }},
    {"EndPatternCrossingAWindowBorderOfTheEndSearch",
     // The stream's end pattern begins at 100003: it crosses the border of the windows that a
     // search re-reading from start + 5 in steps of 100000 would use.
     [] { return ContainerBuilder().Stream(kWindow + 3 - 4).Stream(10).Stream(5); }},
    {"StreamSpanningSeveralWindows",
     [] { return ContainerBuilder().Gap(5).Stream(3 * kWindow + 50).Stream(5); }},
    {"StreamsBackToBack", [] { return ContainerBuilder().Stream(10).Stream(0).Stream(3); }},
    {"EndPatternsLastByteIsTheFilesLastByte",
     [] { return ContainerBuilder().Gap(7, 'x').Stream(30); }},
    {"BytesWithoutAMarkerAfterTheLastStream",
     [] { return ContainerBuilder().Stream(10).Gap(150000, 'x'); }},
    {"TruncatedLastStreamEndsAtTheEndOfTheFile",
     [] { return ContainerBuilder().Stream(10).Gap(5).TruncatedStream(20).Gap(kWindow); }},
    {"StartMarkerAsTheFilesLastFourBytes",
     [] { return ContainerBuilder().Gap(50).TruncatedStream(0); }},
    {"EndPatternWithoutItsLastByteAtTheEndOfTheFile",
     [] { return ContainerBuilder().Stream(3).TruncatedStream(8).Raw("SCEl"); }},
    {"StartMarkerInsideAStreamBelongsToThatStream",
     [] { return ContainerBuilder().StreamWithBody(testsupport::Bytes("SCHl\0\0SCHl")); }},
    {"NearMissesAreNoMarkers",
     [] {
         // None of the raw bytes around Stream(4) may be taken for a marker; only the built stream
         // is expected.
         return ContainerBuilder()
             .Raw(testsupport::Bytes("SCHL schl SCH\0l SCSCH SCE\x08 SCEl\x09"))
             .Stream(4)
             .Raw(testsupport::Bytes("SCEl\x07SCEL\x08"));
     }},
    {"OverlappingPartialMarkers",
     [] { return ContainerBuilder().Raw("SCSCHSC").Stream(2).Raw("SCESCE"); }},
    {"EmptyFile", [] { return ContainerBuilder(); }},
    {"NoMarkerAtAll", [] { return ContainerBuilder().Gap(250000, 'S'); }},
    {"OneByteFile", [] { return ContainerBuilder().Gap(1, 'S'); }},
};

INSTANTIATE_TEST_SUITE_P(Containers, ScanCaseTest, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase>& row) {
                             return std::string(row.param.name);
                         });

// Containers with the language tracks of movies, whose rows must be those the builder put in,
// and those of the plain rule, in the order of their starts, however the file is read.
class TrackCaseTest : public ::testing::TestWithParam<ScanCase> {};

// The builder's expectation is first checked against the plain rule, so a wrong builder fails here
// rather than looking like a scan fault.
TEST_P(TrackCaseTest, ListsTheStreamsAndTracksInTheOrderOfTheirStarts) {
    const ContainerBuilder container = GetParam().build();
    const std::vector<Span> expected = container.Expected();
    ASSERT_EQ(testsupport::StreamsByTheRule(container.bytes), expected);
    for (const std::size_t blockBytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4099}}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockBytes));
        ExpectListed(container, expected, blockBytes);
    }
}

// The six codes used by the six-language case, in the order their headers are written.
const std::string kLanguages[] = {"EN", "FR", "DE", "IT", "ES", "RU"};

const ScanCase kTrackCases[] = {
    {"TwoLanguagesInterleaved",
     [] {
         // FR starts before EN ends, so the two tracks overlap; rows follow the order of their
         // starts.
         return ContainerBuilder()
             .Gap(20, 'v')
             .TrackHeader("EN")
             .Gap(30, 'v')
             .TrackHeader("FR")
             .Gap(30, 'v')
             .TrackEnd("EN")
             .Gap(10, 'v')
             .TrackEnd("FR")
             .Gap(10, 'v');
     }},
    {"DefaultStreamAndTracksAcrossEachOther",
     [] {
         // The default stream starts inside the EN track and ends after it, while FR starts inside
         // the stream and outlives it.
         return ContainerBuilder()
             .TrackHeader("EN")
             .Gap(5)
             .StreamStart()
             .TrackHeader("FR")
             .TrackEnd("EN")
             .Gap(5)
             .StreamEnd()
             .TrackEnd("FR");
     }},
    {"SixLanguagesEndingInAnotherOrder",
     [] {
         // Ends come in an order unlike the starts; the rows must still follow the starts.
         ContainerBuilder container;
         for (const std::string& code : kLanguages) {
             container.TrackHeader(code).Gap(50, 'v');
         }
         for (const char* code : {"RU", "EN", "ES", "FR", "IT", "DE"}) {
             container.TrackEnd(code).Gap(7, 'v');
         }
         return container;
     }},
    {"TracksOfOneLanguageFollowEachOther",
     [] {
         // Three EN tracks one after another, the first and last with nothing between header and
         // end.
         return ContainerBuilder()
             .TrackHeader("EN")
             .TrackEnd("EN")
             .TrackHeader("EN")
             .Gap(3)
             .TrackEnd("EN")
             .Gap(4)
             .TrackHeader("EN")
             .TrackEnd("EN");
     }},
    {"HeaderInsideATrackOfItsLanguageBelongsToIt",
     [] {
         // Per the case name, the second EN header lies inside the EN track and belongs to it, and
         // the stray bytes after the track end start nothing.
         return ContainerBuilder()
             .TrackHeader("EN")
             .Raw(testsupport::Bytes("SHEN\x0c\0\0\0PT\0\0"))
             .TrackEnd("EN")
             .Raw(testsupport::Bytes("SEEN\x08"));
     }},
    {"EndOfAnotherLanguageOrOfTheDefaultStreamsDoesNotEndATrack",
     [] {
         // The raw bytes between header and end must not close the EN track; only its own TrackEnd
         // does.
         return ContainerBuilder()
             .TrackHeader("EN")
             .Raw(testsupport::Bytes("SEFR\x08SCEl\x08SEEN\x09SEEn\x08"))
             .TrackEnd("EN");
     }},
    {"UnterminatedTrackRunsToTheEndOfTheFileBeforeTheStreamsInIt",
     [] { return ContainerBuilder().TrackHeader("EN").Stream(10).Gap(20, 'v').Stream(3).Gap(5); }},
    {"UnterminatedTracksOfSeveralLanguages",
     [] {
         // EN is ended; FR and DE are not and run to the end of the file, which lies more than a
         // window past them.
         return ContainerBuilder()
             .TrackHeader("EN")
             .TrackHeader("FR")
             .TrackEnd("EN")
             .TrackHeader("DE")
             .Gap(kWindow + 7, 'v');
     }},
    {"TextAndBlocksThatOnlyReadLikeAHeaderAreNoTracks",
     [] {
         // Of all this, only Stream(4) is expected; the trailing raw bytes have no open track to
         // end.
         return ContainerBuilder()
             .Raw("SHOW SHIP SHOP SHED ")
             .Raw(testsupport::Bytes("SHOW\x0c\0\0\0XXXX"))        // no header form
             .Raw(testsupport::Bytes("SHEN\x0b\0\0\0PT\0\0"))      // too small for one
             .Raw(testsupport::Bytes("SHEN\0\x10\0\x10PT\0\0"))    // too large either way
             .Raw(testsupport::Bytes("SHEN\x0c\0\0\0\0\0\0\0PT"))  // form past the block
             .Raw(testsupport::Bytes("SHen\x0c\0\0\0PT\0\0"))      // a lower-case code
             .Raw(testsupport::Bytes("SH\xc9N\x0c\0\0\0PT\0\0"))   // not a letter
             .Stream(4)
             .Raw(testsupport::Bytes("SEEN\x08"));
     }},
    {"HeaderFormsAndSizesInBothByteOrders",
     [] {
         // Four headers with different forms and size fields, ended in yet another order.
         return ContainerBuilder()
             .TrackHeader("EN", testsupport::Bytes("\0\0\0\x10\0\0\0\0GSTR"))
             .TrackHeader("FR", testsupport::Bytes("\x20\0\0\0PATl"))
             .TrackHeader("DE", testsupport::Bytes("\x40\0\0\0\x01\0\0\0PT"))
             .TrackHeader("IT", testsupport::Bytes("\0\x0f\xff\xff\x01\0\0\0PATl"))
             .TrackEnd("FR")
             .TrackEnd("EN")
             .TrackEnd("IT")
             .TrackEnd("DE");
     }},
    {"AnUnknownLanguageCodeIsATrackToo",
     [] { return ContainerBuilder().TrackHeader("QX").Gap(9).TrackEnd("QX"); }},
    {"TrackHeaderCrossingTheFirstWindowsEnd",
     [] { return ContainerBuilder().Gap(kWindow - 6).TrackHeader("EN").Gap(9).TrackEnd("EN"); }},
    {"TrackEndCrossingAWindowsEnd",
     [] {
         // The 10 and 12 subtracted stand for the leading gap and, assuming a 12-byte header, the
         // header, so the end begins at kWindow - 2 = 99998 and crosses offset 100000.
         return ContainerBuilder()
             .Gap(10)
             .TrackHeader("EN")
             .Gap(kWindow - 10 - 12 - 2)
             .TrackEnd("EN")
             .Gap(10);
     }},
    {"TracksBeginningInsideALongStreamAfterItsWindow",
     [] {
         // The stream starts at 0 and ends after both tracks begin, more than 300000 bytes in; FR
         // ends after the stream, and a later stream lies wholly inside EN.
         return ContainerBuilder()
             .StreamStart()
             .Gap(2 * kWindow, 'v')
             .TrackHeader("EN")
             .Gap(kWindow, 'v')
             .TrackHeader("FR")
             .StreamEnd()
             .TrackEnd("FR")
             .Gap(kWindow / 2, 'v')
             .Stream(5)
             .TrackEnd("EN");
     }},
    {"TrackHeaderAsTheFilesLastBytes",
     [] {
         // The header with its form is the file's last bytes, an unterminated track at the very
         // end.
         return ContainerBuilder().Gap(20).TrackHeader("EN", testsupport::Bytes("\x0c\0\0\0PT"));
     }},
    {"TrackHeaderCutBeforeItsFormIsNoTrack",
     [] { return ContainerBuilder().Stream(2).Raw(testsupport::Bytes("SHEN\x0c\0\0\0P")); }},
    {"DenseTracksOfTwoLanguages",
     [] {
         // 3000 rounds give 6000 overlapping tracks in a 12000-marker run, many of them per block.
         ContainerBuilder container;
         for (int i = 0; i < 3000; ++i) {
             container.TrackHeader("EN").TrackHeader("FR").TrackEnd("EN").TrackEnd("FR");
         }
         return container;
     }},
};

INSTANTIATE_TEST_SUITE_P(Movies, TrackCaseTest, ::testing::ValuesIn(kTrackCases),
                         [](const ::testing::TestParamInfo<ScanCase>& row) {
                             return std::string(row.param.name);
                         });

// The movies of the converter's tests: their streams and tracks, in the order of their starts.
class MovieScanTest : public ::testing::TestWithParam<testsupport::MovieCase> {};

TEST_P(MovieScanTest, ListsEveryTrackAndStreamOfTheMovie) {
    const testsupport::MovieCase& movie = GetParam();
    // Copied into a std::string because ScanRun and StreamsByTheRule take the bytes that way.
    const std::string bytes(movie.movie.bytes.begin(), movie.movie.bytes.end());
    const std::vector<Span> expected = testsupport::ScanRows(movie);
    // One expected row per audio entry of the movie's recipe, and the rule must agree before the
    // scan is checked.
    ASSERT_EQ(expected.size(), movie.recipe.audio.size());
    EXPECT_EQ(testsupport::StreamsByTheRule(bytes), expected);
    for (const std::size_t blockBytes : {std::size_t{0}, std::size_t{1}, std::size_t{61}}) {
        ScanRun run(bytes, blockBytes);
        EXPECT_EQ(testsupport::Listed(run.catalogue), expected) << "blocks of " << blockBytes;
        EXPECT_EQ(run.host.messages,
                  std::vector<std::string>{"Founded *.asf: " + std::to_string(expected.size())});
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieScanTest, ::testing::ValuesIn(testsupport::MovieCases()),
                         [](const ::testing::TestParamInfo<testsupport::MovieCase>& row) {
                             return row.param.name;
                         });

class RandomContainerTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomContainerTest, ListsWhatTheRuleFinds) {
    const std::string bytes = testsupport::RandomContainer(GetParam());
    // Here the plain rule, not the builder, supplies the expected list.
    const std::vector<Span> expected = testsupport::StreamsByTheRule(bytes);
    for (const std::size_t blockBytes : {std::size_t{0}, std::size_t{4099}}) {
        ScanRun run(bytes, blockBytes);
        EXPECT_EQ(testsupport::Listed(run.catalogue), expected) << "blocks of " << blockBytes;
        EXPECT_EQ(run.host.rows.size(), expected.size());
    }
}

// Range excludes its end: seeds 1 to 24.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomContainerTest, ::testing::Range(1u, 25u));

class RandomTracksTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomTracksTest, ListsWhatTheRuleFinds) {
    const std::string bytes = testsupport::RandomContainerWithTracks(GetParam());
    const std::vector<Span> expected = testsupport::StreamsByTheRule(bytes);
    for (const std::size_t blockBytes : {std::size_t{0}, std::size_t{4099}, std::size_t{13}}) {
        ScanRun run(bytes, blockBytes);
        EXPECT_EQ(testsupport::Listed(run.catalogue), expected) << "blocks of " << blockBytes;
        EXPECT_EQ(run.host.rows.size(), expected.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTracksTest, ::testing::Range(1u, 25u));

}  // namespace
