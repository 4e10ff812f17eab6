#include "platform/system/Sound.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

// The samples of a looped sound, which SDL's audio thread takes through FillLooped whenever
// the device wants more: the bytes up to the loop's end once, then the loop's bytes over and
// over. Only touched with the device locked (SDL holds the lock around the callback).
struct LoopedSamples {
    std::vector<Uint8> bytes;
    std::size_t loopStart = 0;  // byte offsets of the loop in bytes; loopStart < loopEnd
    std::size_t loopEnd = 0;
    std::size_t next = 0;  // the next byte to hand out
    Uint64 handedOut = 0;  // all the bytes handed out so far, every pass counted
    Uint8 silence = 0;     // for a device that wants more while no sound is set
};

// SDL's callback: fills the device's buffer, going on at the loop's start wherever the loop
// ends, so that the seam falls inside one buffer as it may and every frame comes out once.
void SDLCALL FillLooped(void* userdata, Uint8* stream, int length) {
    auto& samples = *static_cast<LoopedSamples*>(userdata);
    auto wanted = static_cast<std::size_t>(std::max(length, 0));
    if (samples.bytes.empty()) {
        std::memset(stream, samples.silence, wanted);
        return;
    }
    while (wanted > 0) {
        if (samples.next >= samples.loopEnd) {
            samples.next = samples.loopStart;
        }
        const std::size_t take = std::min(wanted, samples.loopEnd - samples.next);
        std::memcpy(stream, samples.bytes.data() + samples.next, take);
        stream += take;
        wanted -= take;
        samples.next += take;
        samples.handedOut += take;
    }
}

// Frame played of a sound that loops over [loopStart, loopEnd) after playing the frames before
// loopEnd once: where the played-th frame lies in the file.
Uint64 FrameInLoop(Uint64 played, Uint64 loopStart, Uint64 loopEnd) {
    return played < loopEnd ? played : loopStart + (played - loopEnd) % (loopEnd - loopStart);
}

// One sound at a time. The device stays open between sounds of the same format and kind: a
// stop empties its queue (or its looped samples) and pauses it, and the next sound of that
// format starts on it at once. A sound of another format gets a device of its own (SDL
// converts for the hardware). A sound that plays once is queued whole; a looped one is handed
// out by a callback, which needs a device opened for it.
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
            if (deviceLoops_) {
                SDL_LockAudioDevice(device_);
                looped_->bytes = {};
                SDL_UnlockAudioDevice(device_);
            } else {
                SDL_ClearQueuedAudio(device_);
            }
        }
    }

    struct Result {
        SoundOutcome outcome;
        std::string reason;
        bool looping = false;
        Uint64 frames = 0;
    };

    Result Play(const char* name, bool alertAllowed, bool waitForEnd,
                const std::optional<SoundLoop>& loop) {
        Stop();
        if (!OpenAudio()) {
            return {SoundOutcome::NoDevice, audioError_};
        }
        Result result = StartFile(name, loop);
        if (result.looping) {
            return result;
        }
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
        if (file_->loop) {
            return LoopedPosition(clock, length);
        }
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
        // Only now: SDL's audio thread, which reads them, has ended with the device.
        looped_.reset();
        deviceLoops_ = false;
    }

    // The position of a looped sound: where in the file the frames handed out so far (or the
    // clock's time, every pass counted) have got it.
    SoundPosition LoopedPosition(SoundClock* clock, std::chrono::milliseconds length) {
        const Uint64 frameBytes = file_->frameBytes;
        const Uint64 rate = file_->bytesPerSecond / frameBytes;
        Uint64 played = 0;
        if (clock != nullptr) {
            played = static_cast<Uint64>(std::max<std::int64_t>(clock->Played().count(), 0)) *
                     rate / 1000;
        } else {
            SDL_LockAudioDevice(device_);
            played = looped_->handedOut / frameBytes;
            SDL_UnlockAudioDevice(device_);
        }
        const Uint64 frame = FrameInLoop(played, file_->loop->startFrame, file_->loop->endFrame);
        return SoundPosition{std::chrono::milliseconds(frame * 1000 / rate), length, true};
    }

    // PlayedFile, NoDevice, or NothingPlayed when the file itself cannot be played. With a
    // loop that lies within the file, the file is played looped.
    Result StartFile(const char* name, const std::optional<SoundLoop>& loop) {
        SDL_AudioSpec spec{};
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (SDL_LoadWAV(name, &spec, &data, &length) == nullptr) {
            return {SoundOutcome::NothingPlayed, SDL_GetError()};
        }
        const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8u * spec.channels;
        const Uint64 frames = frameBytes > 0 ? length / frameBytes : 0;
        const bool loops =
            loop && frameBytes > 0 && loop->startFrame < loop->endFrame && loop->endFrame <= frames;
        Result started =
            loops ? StartLooped(spec, data, frameBytes, *loop) : Start(spec, data, length);
        SDL_FreeWAV(data);
        started.looping = loops && started.outcome == SoundOutcome::PlayedFile;
        started.frames = frames;
        const Uint64 bytesPerSecond = Uint64{frameBytes} * Uint64(spec.freq);
        if (started.outcome == SoundOutcome::PlayedFile && bytesPerSecond > 0) {
            file_ = PlayingFile{length, bytesPerSecond, frameBytes,
                                started.looping ? loop : std::nullopt};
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

    // Opens a device in the sound's own format, queued or for looped samples, unless the one
    // that is open is such a device already; false when no device takes it.
    bool OpenDevice(SDL_AudioSpec spec, bool loops) {
        spec.samples = BufferFramesFor(spec.freq);
        if (device_ != 0 && (!SameFormat(spec, deviceFormat_) || deviceLoops_ != loops)) {
            CloseDevice();
        }
        if (device_ != 0) {
            return true;
        }
        std::unique_ptr<LoopedSamples> looped;
        spec.callback = nullptr;
        spec.userdata = nullptr;
        if (loops) {
            looped = std::make_unique<LoopedSamples>();
            spec.callback = FillLooped;
            spec.userdata = looped.get();
        }
        SDL_AudioSpec obtained{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, &obtained, 0);
        if (device_ == 0) {
            return false;
        }
        deviceFormat_ = spec;
        deviceLoops_ = loops;
        if (looped) {
            looped->silence = obtained.silence;
            looped_ = std::move(looped);
        }
        return true;
    }

    // Hands the file's samples up to the loop's end to a device that plays them looped.
    Result StartLooped(const SDL_AudioSpec& spec, const Uint8* data, Uint32 frameBytes,
                       const SoundLoop& loop) {
        if (!OpenDevice(spec, true)) {
            return {SoundOutcome::NoDevice, SDL_GetError()};
        }
        const auto loopEnd = static_cast<std::size_t>(loop.endFrame * frameBytes);
        std::vector<Uint8> bytes(data, data + loopEnd);
        SDL_LockAudioDevice(device_);
        looped_->bytes = std::move(bytes);
        looped_->loopStart = static_cast<std::size_t>(loop.startFrame * frameBytes);
        looped_->loopEnd = loopEnd;
        looped_->next = 0;
        looped_->handedOut = 0;
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 0);
        return {SoundOutcome::PlayedFile, std::string()};
    }

    // Queues the whole sound on a device in the sound's own format: PlayedFile when it plays,
    // NoDevice when no device takes it, NothingPlayed when the device refuses the samples.
    Result Start(const SDL_AudioSpec& spec, const void* data, Uint32 length) {
        if (!OpenDevice(spec, false)) {
            return {SoundOutcome::NoDevice, SDL_GetError()};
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

    // The file that plays: its size as loaded, how many bytes of it make a second and a frame,
    // and its loop when it plays looped.
    struct PlayingFile {
        Uint32 bytes;
        Uint64 bytesPerSecond;
        Uint32 frameBytes;
        std::optional<SoundLoop> loop;
    };

    bool audioOpen_ = false;
    std::string audioError_;
    std::optional<PlayingFile> file_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec deviceFormat_{};
    // Whether the device plays looped samples, which SDL's thread then reads from looped_.
    bool deviceLoops_ = false;
    std::unique_ptr<LoopedSamples> looped_;
};

SoundService& Service() {
    static SoundService service;
    return service;
}

}  // namespace

namespace {

SoundRecord Request(const char* soundName, std::uint32_t flags,
                    const std::optional<SoundLoop>& loop) {
    SoundRecord record;
    record.flags = flags;
    record.loop = loop;
    if (soundName == nullptr) {
        Service().Stop();
        record.outcome = SoundOutcome::Stopped;
    } else {
        record.name = soundName;
        const SoundService::Result result = Service().Play(
            soundName, (flags & kSoundNoDefault) == 0, (flags & kSoundAsync) == 0, loop);
        record.outcome = result.outcome;
        record.reason = result.reason;
        record.looping = result.looping;
        record.frames = result.frames;
    }
    if (SoundObserver* observer = InstalledSeam<SoundObserver>()) {
        observer->SoundRequested(record);
    }
    return record;
}

}  // namespace

SoundRecord RequestSound(const char* soundName, std::uint32_t flags) {
    return Request(soundName, flags, std::nullopt);
}

SoundRecord RequestLoopedSound(const char* soundName, std::uint32_t flags, const SoundLoop& loop) {
    return Request(soundName, flags, loop);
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
