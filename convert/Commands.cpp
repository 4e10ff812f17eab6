#include "convert/Commands.h"

#include <cstdint>
#include <optional>

#include "convert/ConverterFailure.h"
#include "convert/ConverterLaunch.h"
#include "convert/Extraction.h"
#include "convert/OutputWait.h"
#include "convert/StreamDetails.h"
#include "convert/WorkingFolders.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/FolderTree.h"
#include "platform/files/MessageBoxIcon.h"
#include "platform/system/Sound.h"
#include "sx/Loop.h"

namespace convert {

namespace {

constexpr const char* kGaveUpText = "sx.exe did not finish within 10 seconds";
// Subfolders of the output folder are made as the output folder is (see WorkingFolders).
constexpr unsigned kOutputSubfolderMode = 0777;

// Shows the busy pointer for as long as it lives.
class BusyPointer {
  public:
    explicit BusyPointer(CommandHost& host) : host_(host) { host_.BeginBusy(); }
    ~BusyPointer() { host_.EndBusy(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    CommandHost& host_;
};

// The play's files in the program directory, named bare as the converter gets them.
constexpr const char* kPlayInput = "temp.asf";
constexpr const char* kPlayOutput = "temp.wav";

// What became of the converter of a play.
struct PlayConversion {
    bool cancelled = false;              // a Stop command ran while the play waited
    std::optional<std::string> problem;  // why there is nothing to play, when there is not
};

// Waits for the play's converter, or until stopCommands changes. One that still runs when this
// returns is ended as it goes.
PlayConversion ConvertForPlay(CommandHost& host, platform::ChildProcess& converter,
                              const std::string& outputPath, const std::uint64_t& stopCommands) {
    if (!converter.Started()) {
        return {false, ConverterFailure(converter, kPlayInput, kPlayOutput)};
    }
    const std::uint64_t stopsBefore = stopCommands;
    const auto stopped = [&stopCommands, stopsBefore] { return stopCommands != stopsBefore; };
    switch (WaitForOutput(outputPath, converter, host, stopped)) {
        case WaitEnd::OutputReady:
            return {!LetConverterEnd(converter, host, stopped), std::nullopt};
        case WaitEnd::ConverterEnded:
            return {false, ConverterFailure(converter, kPlayInput, kPlayOutput)};
        case WaitEnd::GaveUp:
            return {false, kGaveUpText};
        case WaitEnd::Cancelled:
            break;
    }
    return {true, std::nullopt};
}

// The loop that a looped play of the stream in inputPath repeats: the one its header names, or
// nothing, with the reason when the header names loop points that the converter ignores.
struct LoopToPlay {
    std::optional<platform::SoundLoop> loop;
    std::string ignored;
};

LoopToPlay LoopOf(const std::string& inputPath, std::uint64_t bytes) {
    const StreamDetails details = ReadStreamDetails(inputPath, 0, bytes);
    switch (details.loop) {
        case StreamDetails::LoopState::None:
            break;
        case StreamDetails::LoopState::Loop:
            return {platform::SoundLoop{details.loopStart, details.loopEnd}, {}};
        case StreamDetails::LoopState::Ignored:
            return {std::nullopt, details.loopReason};
    }
    return {};
}

}  // namespace

void Playback::PlayStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host) {
    const std::int32_t index = host.SelectedIndex();
    if (index < 0) {
        return;
    }
    // Silence first: should anything below fail, the old sound must not go on. This is no
    // Stop command: a play that waits goes on waiting.
    platform::StopSound();
    // Read now: a command run during the wait may refill the list.
    const std::string row = host.RowText(index);
    // Worked out once: every file of the command lies in the same folder.
    const WorkingFolders folders = ChooseWorkingFolders();
    const std::string inputPath = folders.temporary + kPlayInput;
    const std::string outputPath = folders.temporary + kPlayOutput;
    MakeTemporaryFolder(folders);
    // Held until the play request: another player would replace temp.wav under the wait.
    const TemporaryFolderClaim claim(folders, inputPath);
    ExtractStream(catalogue, index, inputPath);
    LoopToPlay loop;
    if (repeatLoop_) {
        const auto at = static_cast<std::size_t>(index);
        loop = LoopOf(inputPath, static_cast<std::uint64_t>(catalogue.StreamEnds().at(at) -
                                                            catalogue.StreamStarts().at(at)));
    }
    // An older output would pass the wait at once; whether there was one does not matter.
    platform::DeleteFile(outputPath);
    std::unique_ptr<platform::ChildProcess> converter =
        RunConverter(host, LaunchForm::Play, folders, kPlayInput, kPlayOutput);
    if (!converter) {
        return;
    }
    const PlayConversion conversion = ConvertForPlay(host, *converter, outputPath, stopCommands_);
    // Ends a converter that the wait gave up on, or whose play was stopped, before anything
    // else happens.
    converter.reset();
    if (conversion.cancelled) {
        return;
    }
    // Also after a failure: the sound service then sounds its alert.
    const platform::SoundRecord played =
        loop.loop
            ? platform::RequestLoopedSound(outputPath.c_str(), platform::kSoundAsync, *loop.loop)
            : platform::RequestSound(outputPath.c_str(), platform::kSoundAsync);
    if (played.outcome == platform::SoundOutcome::PlayedFile) {
        host.ShowPlaying(row);
    }
    std::string reason;
    if (conversion.problem) {
        reason = *conversion.problem;
    } else if (played.outcome == platform::SoundOutcome::NoDevice) {
        reason = "no sound device: " + played.reason;
    } else if (played.outcome != platform::SoundOutcome::PlayedFile) {
        reason = std::string(kPlayOutput) + " cannot be played: " + played.reason;
    } else {
        // A header without a sample count leaves the loop's end to be checked against the
        // samples decoded, as the converter checks it.
        if (loop.loop && !played.looping) {
            loop.ignored =
                sx::LoopEndPastText({loop.loop->startFrame, loop.loop->endFrame}, played.frames);
        }
        if (!loop.ignored.empty()) {
            host.ShowStatusNotice("\"" + row +
                                  "\" plays once: loop points ignored: " + loop.ignored);
        }
        return;
    }
    host.ShowStatusNotice("Cannot play \"" + row + "\": " + reason);
}

void Playback::StopSound() {
    ++stopCommands_;
    platform::StopSound();
}

void ConvertStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host) {
    const std::int32_t index = host.SelectedIndex();
    if (index < 0) {
        return;
    }
    const std::string row = host.RowText(index);
    const WorkingFolders folders = ChooseWorkingFolders();
    const std::string inputPath = folders.temporary + "toconvert.asf";
    const std::string outputPath = folders.output + row + ".wav";
    MakeTemporaryFolder(folders);
    MakeOutputFolder(folders);
    // A row of a folder's file is written under the file's own folder path.
    platform::MakeFoldersInside(folders.output, row + ".wav", kOutputSubfolderMode);
    std::unique_ptr<platform::ChildProcess> converter;
    // An older file of the output's name may still be there when the converter fails.
    std::optional<platform::FileVersion> older;
    {
        // Held while the converter reads toconvert.asf, which another player would replace,
        // but not while the result is shown.
        const TemporaryFolderClaim claim(folders, inputPath);
        ExtractStream(catalogue, index, inputPath);
        older = platform::FileVersionOf(outputPath);
        converter = RunConverter(host, LaunchForm::Convert, folders, inputPath, outputPath);
        if (!converter) {
            return;
        }
        if (converter->Started()) {
            const BusyPointer busy(host);
            converter->Wait([&host] { host.ProcessMessages(); });
        }
    }
    const std::optional<platform::ProcessEnd>& end = converter->End();
    const bool written =
        platform::FileExists(outputPath) && platform::FileVersionOf(outputPath) != older;
    if (end && end->Succeeded() && written) {
        host.ShowMessage("File was saved to: " + outputPath, "Information",
                         platform::MessageBoxIcon::Information);
        return;
    }
    host.ShowFailure("Cannot convert \"" + row +
                     "\": " + ConverterFailure(*converter, inputPath, outputPath));
}

}  // namespace convert
