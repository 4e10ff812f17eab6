#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system/Sound.h"
#include "tests/support/RecordingCommandHost.h"

namespace testsupport {

// Puts the program directory, the pause and the sound service under the test's control for
// its lifetime. Pauses and sound requests go into the log; onPause and onSound run after.
class ControlledPlatform {
  public:
    ControlledPlatform(const std::string& programDirectory, EventLog& log);
    ~ControlledPlatform();
    ControlledPlatform(const ControlledPlatform&) = delete;
    ControlledPlatform& operator=(const ControlledPlatform&) = delete;

    std::function<void()> onPause;
    std::function<void(const platform::SoundRecord&)> onSound;
    std::vector<platform::SoundOutcome> outcomes;

  private:
    EventLog& log_;
};

}  // namespace testsupport
