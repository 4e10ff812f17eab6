#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/system/Sleep.h"
#include "platform/system/Sound.h"

namespace testsupport {

// For the lifetime of this object every pause runs pause instead of waiting.
class ReplacedPause : public platform::PauseSeam {
  public:
    explicit ReplacedPause(std::function<void(std::uint32_t milliseconds)> pause)
        : pause_(std::move(pause)) {}

    void Pause(std::uint32_t milliseconds) override { pause_(milliseconds); }

  private:
    std::function<void(std::uint32_t)> pause_;
    platform::ScopedPauseSeam installed_{*this};
};

// For the lifetime of this object every sound request is passed to watch once it was carried
// out.
class SoundRequestWatch : public platform::SoundObserver {
  public:
    explicit SoundRequestWatch(std::function<void(const platform::SoundRecord&)> watch)
        : watch_(std::move(watch)) {}

    void SoundRequested(const platform::SoundRecord& record) override { watch_(record); }

  private:
    std::function<void(const platform::SoundRecord&)> watch_;
    platform::ScopedSoundObserver installed_{*this};
};

// For the lifetime of this object the sound service takes how far the file that plays has got
// from played instead of from the device, so that a test moves a sound along without waiting.
class ReplacedSoundClock : public platform::SoundClock {
  public:
    explicit ReplacedSoundClock(std::function<std::chrono::milliseconds()> played)
        : played_(std::move(played)) {}

    std::chrono::milliseconds Played() override { return played_(); }

  private:
    std::function<std::chrono::milliseconds()> played_;
    platform::ScopedSoundClock installed_{*this};
};

}  // namespace testsupport
