// The batch conversion with the real converter sx.exe: its outputs (WAV or FLAC files) hold the
// samples that the test encoder says a correct decoder gives, its refusals come back as the
// rows' reasons, and a cancel while it writes leaves neither its output nor its temporary file
// behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/BatchConversion.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/sx/FlacReader.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

using convert::BatchConversion;
using convert::RowOutcome;

class BatchRealConverterTest : public ::testing::Test {
  protected:
    // Writes the streams one after another into a container and lists them as rows.
    void MakeContainer(const std::vector<std::vector<std::uint8_t>>& streams) {
        std::string bytes = "head";
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const auto start = static_cast<std::int64_t>(bytes.size());
            bytes.append(streams[i].begin(), streams[i].end());
            settings_.rows.push_back({"game.big" + std::to_string(i + 1) + ".asf", start,
                                      static_cast<std::int64_t>(bytes.size())});
        }
        testsupport::WriteFile(settings_.containerPath, bytes);
    }

    static void RunToEnd(BatchConversion& batch) {
        while (batch.Step(std::chrono::milliseconds(50))) {
        }
    }

    // Cancels the batch of one long stream as soon as its converter's temporary file is seen:
    // neither that file nor the output is left.
    void ExpectACancelLeavesNoFileBehind() {
        testsupport::StreamRecipe recipe;
        recipe.kind = testsupport::StreamKind::Pcm16Interleaved;
        recipe.channels = 2;
        recipe.blockCounts = std::vector<std::uint32_t>(400, 20000);
        MakeContainer({testsupport::EncodeStream(recipe).bytes});
        const std::string outputFolder = settings_.outputFolder;
        const auto writing = [&] {
            if (!testsupport::Exists(outputFolder)) {
                return false;
            }
            for (const std::string& name : testsupport::DirectoryEntries(outputFolder)) {
                if (name.rfind(".sx-", 0) == 0) {
                    return true;
                }
            }
            return false;
        };
        BatchConversion batch(settings_);
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            batch.Step(std::chrono::milliseconds(0));
            return writing() || batch.Finished();
        }));
        ASSERT_FALSE(batch.Finished()) << "the converter finished before it could be cancelled";
        batch.Cancel();
        RunToEnd(batch);

        EXPECT_EQ(batch.Results()[0].outcome, RowOutcome::Cancelled);
        EXPECT_EQ(testsupport::DirectoryEntries(outputFolder), std::vector<std::string>{});
        EXPECT_EQ(testsupport::DirectoryEntries(settings_.temporaryParent),
                  std::vector<std::string>{});
    }

    testsupport::ScratchDirectory scratch_;
    convert::BatchSettings settings_{scratch_ / "game.big", {}, scratch_ / "out/", KESTRIN_SX_PATH,
                                     scratch_ / "tmp/",     2};
};

TEST_F(BatchRealConverterTest, ConvertsWhatItDecodesAndTellsWhatItRefuses) {
    std::vector<testsupport::EncodedStream> encoded;
    for (const auto kind : {testsupport::StreamKind::AdpcmR2, testsupport::StreamKind::PsAdpcmTable,
                            testsupport::StreamKind::Pcm16Interleaved}) {
        testsupport::StreamRecipe recipe;
        recipe.kind = kind;
        recipe.channels = 2;
        recipe.blockCounts = {56, 28};
        encoded.push_back(testsupport::EncodeStream(recipe));
    }
    const std::vector<std::uint8_t> notAStream(300, 0x41);
    MakeContainer({encoded[0].bytes, notAStream, encoded[1].bytes, encoded[2].bytes});
    BatchConversion batch(settings_);
    RunToEnd(batch);

    const std::vector<std::size_t> convertedRows{0, 2, 3};
    for (std::size_t i = 0; i < convertedRows.size(); ++i) {
        const std::size_t row = convertedRows[i];
        SCOPED_TRACE(row);
        EXPECT_EQ(batch.Results()[row].outcome, RowOutcome::Converted);
        const std::string wav = testsupport::ReadFile(batch.OutputPathOf(row));
        const testsupport::ParsedWav parsed =
            testsupport::ParseWav(std::vector<std::uint8_t>(wav.begin(), wav.end()));
        ASSERT_TRUE(parsed.valid);
        EXPECT_EQ(parsed.samples, testsupport::ToWavOrder(encoded[i].expected, 2));
    }
    EXPECT_EQ(batch.Results()[1].outcome, RowOutcome::Failed);
    EXPECT_EQ(batch.Results()[1].reason,
              "not a stream: the input does not begin with an SCHl block or a language track's "
              "header block");
    EXPECT_EQ(
        testsupport::DirectoryEntries(settings_.outputFolder),
        (std::vector<std::string>{"game.big1.asf.wav", "game.big3.asf.wav", "game.big4.asf.wav"}));
    EXPECT_EQ(testsupport::DirectoryEntries(settings_.temporaryParent), std::vector<std::string>{});
}

// The converter writes a long stream into its temporary file beside the output; the batch is
// cancelled as soon as that file is seen. The converter removes it as it ends, and the output
// name never shows up.
TEST_F(BatchRealConverterTest, CancelWhileTheConverterWritesLeavesNoFileBehind) {
    ExpectACancelLeavesNoFileBehind();
}

TEST_F(BatchRealConverterTest, CancelWhileTheConverterWritesFlacLeavesNoFileBehind) {
    settings_.exportOptions.format = convert::ExportFormat::Flac;
    ExpectACancelLeavesNoFileBehind();
}

// FLAC files at the level chosen, named after the rows with ".flac"; the outputs that exist
// are found by that name.
TEST_F(BatchRealConverterTest, FlacFilesHoldTheSamples) {
    std::vector<testsupport::EncodedStream> encoded;
    for (const int channels : {1, 2, 6}) {
        testsupport::StreamRecipe recipe;
        recipe.kind = testsupport::StreamKind::AdpcmR2;
        recipe.channels = channels;
        recipe.blockCounts = {560, 280};
        encoded.push_back(testsupport::EncodeStream(recipe));
    }
    MakeContainer({encoded[0].bytes, encoded[1].bytes, encoded[2].bytes});
    settings_.exportOptions = {convert::ExportFormat::Flac, 8};
    {
        BatchConversion batch(settings_);
        RunToEnd(batch);
        for (std::size_t row = 0; row < encoded.size(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(batch.Results()[row].outcome, RowOutcome::Converted);
            const std::string flac = testsupport::ReadFile(batch.OutputPathOf(row));
            const testsupport::ParsedFlac parsed =
                testsupport::ReadFlac(std::vector<std::uint8_t>(flac.begin(), flac.end()));
            ASSERT_TRUE(parsed.valid) << parsed.error;
            const int channels = static_cast<int>(parsed.channels);
            EXPECT_EQ(parsed.samples, testsupport::ToWavOrder(encoded[row].expected, channels));
        }
    }
    EXPECT_EQ(testsupport::DirectoryEntries(settings_.outputFolder),
              (std::vector<std::string>{"game.big1.asf.flac", "game.big2.asf.flac",
                                        "game.big3.asf.flac"}));
    EXPECT_EQ(convert::ExistingOutputs(settings_.outputFolder, settings_.rows, ".flac"),
              (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(convert::ExistingOutputs(settings_.outputFolder, settings_.rows),
              std::vector<std::size_t>{});
}

}  // namespace
