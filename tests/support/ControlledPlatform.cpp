#include "tests/support/ControlledPlatform.h"

#include "platform/files/FileRoutines.h"
#include "platform/system/Sleep.h"

namespace testsupport {

ControlledPlatform::ControlledPlatform(const std::string& programDirectory, EventLog& log)
    : log_(log) {
    platform::SetProgramDirectoryForTesting(programDirectory);
    platform::SetSleepForTesting([this](std::uint32_t milliseconds) {
        log_.push_back("pause " + std::to_string(milliseconds));
        if (onPause) {
            onPause();
        }
    });
    platform::SetSoundObserverForTesting([this](const platform::SoundRecord& record) {
        if (!record.name) {
            log_.push_back("stop");
        } else {
            log_.push_back("play " + *record.name);
            outcomes.push_back(record.outcome);
        }
        if (onSound) {
            onSound(record);
        }
    });
}

ControlledPlatform::~ControlledPlatform() {
    platform::SetSoundObserverForTesting({});
    platform::SetSleepForTesting({});
    platform::SetProgramDirectoryForTesting("");
    platform::CloseSoundService();
}

}  // namespace testsupport
