#include "convert/Commands.h"

#include "convert/ConverterLaunch.h"
#include "convert/Extraction.h"
#include "convert/OutputWait.h"
#include "convert/WorkingFolders.h"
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
    // Worked out once: every file of the command lies in the same folder.
    const WorkingFolders folders = ChooseWorkingFolders();
    const std::string inputPath = folders.temporary + "temp.asf";
    const std::string outputPath = folders.temporary + "temp.wav";
    MakeTemporaryFolder(folders);
    // Held until the play request: another player would replace temp.wav under the wait.
    const TemporaryFolderClaim claim(folders, inputPath);
    ExtractStream(catalogue, index, inputPath);
    // An older output would pass the wait at once; whether there was one does not matter.
    platform::DeleteFile(outputPath);
    if (RunConverter(host, LaunchForm::Play, folders, "temp.asf", "temp.wav") !=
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
    const WorkingFolders folders = ChooseWorkingFolders();
    const std::string inputPath = folders.temporary + "toconvert.asf";
    const std::string outputPath = folders.output + host.RowText(index) + ".wav";
    MakeTemporaryFolder(folders);
    MakeOutputFolder(folders);
    {
        const TemporaryFolderClaim claim(folders, inputPath);
        ExtractStream(catalogue, index, inputPath);
        if (RunConverter(host, LaunchForm::Convert, folders, inputPath, outputPath) !=
            ConverterOutcome::Started) {
            return;
        }
    }
    // Shown while the converter still works; the output is complete only when it has finished.
    host.ShowMessage("File was saved to: " + outputPath, "Information",
                     platform::kMbIconInformation);
}

}  // namespace convert
