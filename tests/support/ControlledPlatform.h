#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/Sleep.h"
#include "platform/system/Sound.h"
#include "tests/support/RecordingCommandHost.h"

namespace testsupport {

// Puts the program directory, the pause and the sound service under the test's control for
// its lifetime. Pauses and sound requests go into the log ("pause <ms>", "stop", "play <file>",
// and for a looped request "play <file> loop <start>-<end>", with " unused" when the file
// plays once); onPause and onSound run after.
class ControlledPlatform : private platform::PauseSeam, private platform::SoundObserver {
  public:
    ControlledPlatform(const std::string& programDirectory, EventLog& log);
    ~ControlledPlatform() override;
    ControlledPlatform(const ControlledPlatform&) = delete;
    ControlledPlatform& operator=(const ControlledPlatform&) = delete;

    std::function<void()> onPause;
    std::function<void(const platform::SoundRecord&)> onSound;
    std::vector<platform::SoundOutcome> outcomes;

  private:
    void Pause(std::uint32_t milliseconds) override;
    void SoundRequested(const platform::SoundRecord& record) override;

    EventLog& log_;
    platform::ScopedPauseSeam pauses_{*this};
    platform::ScopedSoundObserver sounds_{*this};
};

}  // namespace testsupport
