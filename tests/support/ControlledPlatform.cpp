/*
 * Sets the program directory on construction, and logs each pause and sound request before running
 * the test's onPause or onSound. Destruction clears the directory and closes the sound service.
 */
#include "tests/support/ControlledPlatform.h"

#include "platform/files/FileRoutines.h"

namespace testsupport {

ControlledPlatform::ControlledPlatform(const std::string& programDirectory, EventLog& log)
    : log_(log) {
    platform::SetProgramDirectory(programDirectory);
}

ControlledPlatform::~ControlledPlatform() {
    platform::SetProgramDirectory("");
    platform::CloseSoundService();
}

void ControlledPlatform::Pause(std::uint32_t milliseconds) {
    log_.push_back("pause " + std::to_string(milliseconds));
    if (onPause) {
        onPause();
    }
}

void ControlledPlatform::SoundRequested(const platform::SoundRecord& record) {
    // A record with no name logs "stop" and adds no outcome, so outcomes holds one entry per play
    // request, in order.
    if (!record.name) {
        log_.push_back("stop");
    } else if (record.loop) {
        log_.push_back("play " + *record.name + " loop " + std::to_string(record.loop->startFrame) +
                       "-" + std::to_string(record.loop->endFrame) +
                       (record.looping ? "" : " unused"));
        outcomes.push_back(record.outcome);
    } else {
        log_.push_back("play " + *record.name);
        outcomes.push_back(record.outcome);
    }
    if (onSound) {
        onSound(record);
    }
}

}  // namespace testsupport
