#include "convert/Commands.h"

#include "convert/ConverterLaunch.h"
#include "convert/Extraction.h"
#include "convert/OutputWait.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxFlags.h"
#include "platform/system/Sound.h"

namespace convert {

void PlayStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host) {
    const std::int32_t index = host.SelectedIndex();
    if (index < 0) {
        return;
    }
    // Silence first: should anything below fail, the old sound must not go on.
    StopSound();
    // Worked out once: every file of the command and the converter lie in the same directory.
    const std::string directory = platform::ProgramDirectory();
    const std::string outputPath = directory + "temp.wav";
    ExtractStream(catalogue, index, directory + "temp.asf");
    // An older output would pass the wait at once; whether there was one does not matter.
    platform::DeleteFile(outputPath);
    if (RunConverter(host, LaunchForm::Play, directory, "temp.asf", "temp.wav") !=
        ConverterOutcome::Started) {
        return;
    }
    WaitForOutput(outputPath, host);
    // Also after a wait that gave up: the sound service then plays what is there, or its alert.
    platform::PlaySound(outputPath.c_str(), platform::kSoundAsync);
}

void StopSound() {
    platform::PlaySound(nullptr, platform::kSoundAsync);
}

void ConvertStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host) {
    const std::int32_t index = host.SelectedIndex();
    if (index < 0) {
        return;
    }
    const std::string directory = platform::ProgramDirectory();
    const std::string inputPath = directory + "toconvert.asf";
    const std::string outputPath = directory + host.RowText(index) + ".wav";
    ExtractStream(catalogue, index, inputPath);
    if (RunConverter(host, LaunchForm::Convert, directory, inputPath, outputPath) !=
        ConverterOutcome::Started) {
        return;
    }
    // Shown while the converter still works; the output is complete only when it has finished.
    host.ShowMessage("File was saved to: " + outputPath, "Information",
                     platform::kMbIconInformation);
}

}  // namespace convert
