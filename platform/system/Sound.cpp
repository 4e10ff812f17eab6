#include "platform/system/Sound.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/AlertSound.h"

namespace platform {
namespace {

// Device buffers of about 40 ms: short enough that a stop takes effect at once and that
// closing a device (which waits for its current buffer) costs little, long enough to play
// without gaps on a busy machine. A power of two, as SDL prefers.
Uint16 BufferFramesFor(int sampleRate) {
    const int wanted = std::max(sampleRate / 25, 64);
    Uint16 frames = 64;
    while (frames < wanted && frames < 16384) {
        frames = static_cast<Uint16>(frames * 2);
    }
    return frames;
}

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// One sound at a time. The device stays open between sounds of the same format: a stop
// empties its queue and pauses it, and the next sound of that format starts on it at once.
// A sound of another format gets a device of its own (SDL converts for the hardware).
class SoundService {
  public:
    SoundService() = default;
    SoundService(const SoundService&) = delete;
    SoundService& operator=(const SoundService&) = delete;
    ~SoundService() { Close(); }

    void Stop() {
        file_.reset();
        if (device_ != 0) {
            SDL_PauseAudioDevice(device_, 1);
            SDL_ClearQueuedAudio(device_);
        }
    }

    struct Result {
        SoundOutcome outcome;
        std::string reason;
    };

    Result Play(const char* name, bool alertAllowed, bool waitForEnd) {
        Stop();
        if (!OpenAudio()) {
            return {SoundOutcome::NoDevice, audioError_};
        }
        Result result = StartFile(name);
        if (result.outcome != SoundOutcome::NothingPlayed || !alertAllowed) {
            return Finish(result, waitForEnd);
        }
        Result alert = StartAlert();
        if (alert.outcome == SoundOutcome::NoDevice) {
            return alert;
        }
        // The reason stays the file's: the alert stands in for it.
        result.outcome = alert.outcome == SoundOutcome::PlayedFile ? SoundOutcome::PlayedAlert
                                                                   : SoundOutcome::NothingPlayed;
        return Finish(result, waitForEnd);
    }

    // The device's queue holds what it has not yet played of the sound, so what it has taken is
    // the sound's bytes less the queue; an empty queue is a sound that has ended.
    // The device's count gives way to clock when there is one.
    std::optional<SoundPosition> Position(SoundClock* clock) {
        if (!file_ || device_ == 0) {
            return std::nullopt;
        }
        const std::chrono::milliseconds length(Uint64{file_->bytes} * 1000 / file_->bytesPerSecond);
        std::chrono::milliseconds played;
        if (clock != nullptr) {
            played = clock->Played();
        } else {
            const Uint32 queued = SDL_GetQueuedAudioSize(device_);
            played = queued == 0 ? length
                                 : std::chrono::milliseconds(Uint64{file_->bytes - queued} * 1000 /
                                                             file_->bytesPerSecond);
        }
        if (played >= length) {
            file_.reset();
            return std::nullopt;
        }
        return SoundPosition{played, length};
    }

    void Close() {
        file_.reset();
        CloseDevice();
        if (audioOpen_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audioOpen_ = false;
        }
    }

  private:
    // Tried again on every play, so that a device that appears later is used.
    bool OpenAudio() {
        if (!audioOpen_) {
            // Audio pulls in SDL's event subsystem, which would otherwise take over SIGINT and
            // SIGTERM from the program.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            audioOpen_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            audioError_ = audioOpen_ ? std::string() : std::string(SDL_GetError());
        }
        return audioOpen_;
    }

    Result Finish(const Result& result, bool waitForEnd) {
        if (waitForEnd && (result.outcome == SoundOutcome::PlayedFile ||
                           result.outcome == SoundOutcome::PlayedAlert)) {
            WaitForEnd();
        }
        return result;
    }

    void CloseDevice() {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
    }

    // PlayedFile, NoDevice, or NothingPlayed when the file itself cannot be played.
    Result StartFile(const char* name) {
        SDL_AudioSpec spec{};
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (SDL_LoadWAV(name, &spec, &data, &length) == nullptr) {
            return {SoundOutcome::NothingPlayed, SDL_GetError()};
        }
        Result started = Start(spec, data, length);
        SDL_FreeWAV(data);
        const Uint64 bytesPerSecond =
            Uint64{SDL_AUDIO_BITSIZE(spec.format) / 8u} * spec.channels * Uint64(spec.freq);
        if (started.outcome == SoundOutcome::PlayedFile && bytesPerSecond > 0) {
            file_ = PlayingFile{length, bytesPerSecond};
        }
        return started;
    }

    Result StartAlert() {
        static const std::vector<std::int16_t> samples = MakeAlertSamples();
        SDL_AudioSpec spec{};
        spec.freq = kAlertSampleRate;
        spec.format = AUDIO_S16SYS;
        spec.channels = 1;
        return Start(spec, samples.data(), static_cast<Uint32>(samples.size() * sizeof samples[0]));
    }

    // Queues the whole sound on a device in the sound's own format: PlayedFile when it plays,
    // NoDevice when no device takes it, NothingPlayed when the device refuses the samples.
    Result Start(SDL_AudioSpec spec, const void* data, Uint32 length) {
        spec.callback = nullptr;
        spec.userdata = nullptr;
        spec.samples = BufferFramesFor(spec.freq);
        if (device_ != 0 && !SameFormat(spec, deviceFormat_)) {
            CloseDevice();
        }
        if (device_ == 0) {
            device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
            if (device_ == 0) {
                return {SoundOutcome::NoDevice, SDL_GetError()};
            }
            deviceFormat_ = spec;
        }
        if (SDL_QueueAudio(device_, data, length) != 0) {
            Result refused{SoundOutcome::NothingPlayed, SDL_GetError()};
            SDL_ClearQueuedAudio(device_);
            return refused;
        }
        SDL_PauseAudioDevice(device_, 0);
        return {SoundOutcome::PlayedFile, std::string()};
    }

    void WaitForEnd() {
        while (SDL_GetQueuedAudioSize(device_) > 0) {
            SDL_Delay(10);
        }
    }

    // The file that plays: its size as queued, and how many bytes of it make a second.
    struct PlayingFile {
        Uint32 bytes;
        Uint64 bytesPerSecond;
    };

    bool audioOpen_ = false;
    std::string audioError_;
    std::optional<PlayingFile> file_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec deviceFormat_{};
};

SoundService& Service() {
    static SoundService service;
    return service;
}

}  // namespace

SoundRecord RequestSound(const char* soundName, std::uint32_t flags) {
    SoundRecord record;
    record.flags = flags;
    if (soundName == nullptr) {
        Service().Stop();
        record.outcome = SoundOutcome::Stopped;
    } else {
        record.name = soundName;
        const auto [outcome, reason] =
            Service().Play(soundName, (flags & kSoundNoDefault) == 0, (flags & kSoundAsync) == 0);
        record.outcome = outcome;
        record.reason = reason;
    }
    if (SoundObserver* observer = InstalledSeam<SoundObserver>()) {
        observer->SoundRequested(record);
    }
    return record;
}

bool PlaySound(const char* soundName, std::uint32_t flags) {
    const SoundOutcome outcome = RequestSound(soundName, flags).outcome;
    return outcome == SoundOutcome::Stopped || outcome == SoundOutcome::PlayedFile;
}

void StopSound() {
    RequestSound(nullptr, 0);
}

std::optional<SoundPosition> CurrentSoundPosition() {
    return Service().Position(InstalledSeam<SoundClock>());
}

void CloseSoundService() {
    Service().Close();
}

}  // namespace platform
