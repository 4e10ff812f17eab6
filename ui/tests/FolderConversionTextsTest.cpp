// The texts of a conversion into a folder, for the counts that the window tests do not reach:
// one of a kind, a cancel after some were converted, and the progress of a running batch.
#include "ui/FolderConversionTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/files/MessageBoxIcon.h"

namespace {

using convert::RowOutcome;

// existing and total are the counts given to OverwriteQuestion, and kind is the format word that
// names the files.
struct OverwriteQuestionCase {
    const char* name;
    std::size_t existing;
    std::size_t total;
    const char* kind;
    const char* start;  // the question up to its blank line
};

class OverwriteQuestionTextTest : public testing::TestWithParam<OverwriteQuestionCase> {};

TEST_P(OverwriteQuestionTextTest, CountsTheFilesInWords) {
    const std::string question =
        ui::OverwriteQuestion(GetParam().existing, GetParam().total, "/music/out", GetParam().kind);
    // Only the text before the first blank line is compared. If there were no blank line, find
    // would give npos and substr would take the whole question.
    EXPECT_EQ(question.substr(0, question.find("\n\n")), GetParam().start);
}

// "file" is singular only when the total is 1, and "is" only when existing is 1. So OneOfMany
// reads "2000 WAV files is".
INSTANTIATE_TEST_SUITE_P(
    Counts, OverwriteQuestionTextTest,
    testing::Values(OverwriteQuestionCase{"OneOfOne", 1, 1, "WAV",
                                          "1 of the 1 WAV file is in /music/out already."},
                    OverwriteQuestionCase{"OneOfMany", 1, 2000, "WAV",
                                          "1 of the 2000 WAV files is in /music/out already."},
                    OverwriteQuestionCase{"AllOfMany", 3, 3, "WAV",
                                          "3 of the 3 WAV files are in /music/out already."},
                    OverwriteQuestionCase{"Flac", 2, 3, "FLAC",
                                          "2 of the 3 FLAC files are in /music/out already."}),
    [](const auto& row) { return std::string(row.param.name); });

// Builds rows named box.dat1.asf up to box.dat<count>.asf, with both numeric fields zero.
std::vector<convert::BatchRow> Rows(int count) {
    std::vector<convert::BatchRow> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({"box.dat" + std::to_string(i) + ".asf", 0, 0});
    }
    return rows;
}

TEST(FolderConversionTextsTest, TheProgressNamesTheOldestRunningRowUntilCancelIsAskedFor) {
    convert::BatchProgress progress;
    progress.done = 3;
    progress.total = 12;
    // The first entry of running, 4, names box.dat5.asf, since row indices are zero-based.
    progress.running = {4, 3};
    // 65.999 s shows as "1:05": seconds are truncated, not rounded.
    progress.elapsed = std::chrono::seconds(65) + std::chrono::milliseconds(999);

    const platform::ProgressView running = ui::ProgressViewOf(progress, Rows(12), false);
    EXPECT_EQ(running.lines, (std::vector<std::string>{"3 of 12 done", "Converting box.dat5.asf",
                                                       "Elapsed 1:05"}));
    EXPECT_EQ(running.done, 3u);
    EXPECT_EQ(running.total, 12u);
    EXPECT_FALSE(running.cancelling);

    // Passing true replaces only the middle line and sets cancelling; the counts stay.
    const platform::ProgressView cancelling = ui::ProgressViewOf(progress, Rows(12), true);
    EXPECT_EQ(cancelling.lines.at(1), "Cancelling…");
    EXPECT_TRUE(cancelling.cancelling);
}

// One row of each outcome. The summary lines come in the order converted, skipped, cancelled,
// failed, with singular wording for counts of 1.
TEST(FolderConversionTextsTest, ASummaryAfterACancelCountsEachKindInWords) {
    convert::BatchProgress progress;
    progress.total = 4;
    progress.converted = 1;
    progress.skipped = 1;
    progress.failed = 1;
    progress.cancelled = 1;
    const std::vector<convert::RowResult> results = {{RowOutcome::Converted, ""},
                                                     {RowOutcome::Skipped, ""},
                                                     {RowOutcome::Failed, "sx.exe crashed"},
                                                     {RowOutcome::Cancelled, ""}};

    const platform::Report report = ui::SummaryOf(progress, Rows(4), results, "/music/out", "WAV");

    EXPECT_EQ(report.text,
              "Converted 1 of 4 streams into /music/out.\n"
              "Skipped 1 whose WAV files were there already.\n"
              "Cancelled: 1 stream was not converted.\n"
              "1 failed:\n"
              "box.dat3.asf: sx.exe crashed");
    // The details stay empty when every failure fits in the text.
    EXPECT_EQ(report.details, "");
    EXPECT_EQ(report.icon, platform::MessageBoxIcon::Exclamation);
    EXPECT_EQ(report.caption, "Convert to Folder");
    // The kind argument changes only the format word in the Skipped line.
    EXPECT_NE(ui::SummaryOf(progress, Rows(4), results, "/music/out", "FLAC")
                  .text.find("\nSkipped 1 whose FLAC files were there already.\n"),
              std::string::npos);
}

TEST(FolderConversionTextsTest, TheOutputsAreNamedByTheirFormat) {
    convert::ExportOptions options;
    // Default ExportOptions give WAV; setting format to Flac gives FLAC.
    EXPECT_EQ(ui::OutputKind(options), "WAV");
    options.format = convert::ExportFormat::Flac;
    EXPECT_EQ(ui::OutputKind(options), "FLAC");
}

}  // namespace
