#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/Seam.h"

namespace platform {

// Flags of PlaySound, with the values of the desktop platform's simple sound service
// (sndPlaySoundA there), for which PlaySound stands in.
constexpr std::uint32_t kSoundAsync = 0x0001;      // return at once while the sound plays
constexpr std::uint32_t kSoundNoDefault = 0x0002;  // no alert sound for an unplayable file

// The simple sound service. With a file name: plays that WAV file once, replacing whatever this
// program is playing; with kSoundAsync it returns at once, otherwise when the sound has ended.
// A file that cannot be played (missing, not a WAV file, a format that cannot be decoded)
// gives a short alert sound instead, unless kSoundNoDefault is set. With a null name: stops
// the sound that this program is playing, if any.
//
// Plays what SDL reads as WAV: PCM of 8, 16, 24 or 32 bits, float, and the common ADPCM kinds,
// in any number of channels that SDL supports, at any sample rate (SDL converts for the
// device). Without a sound device nothing plays and nothing fails; RequestSound tells why.
//
// Returns true when the request was carried out as asked: the sound stopped, or the file
// itself started playing. False when the alert played instead, or nothing at all.
bool PlaySound(const char* soundName, std::uint32_t flags);

struct SoundRecord;

// The same request as PlaySound, answered with what it led to and, when the file did not
// play, why not.
SoundRecord RequestSound(const char* soundName, std::uint32_t flags);

// The frames [startFrame, endFrame) of a sound, which a looped play repeats.
struct SoundLoop {
    std::uint64_t startFrame = 0;
    std::uint64_t endFrame = 0;  // the first frame after the loop

    friend bool operator==(const SoundLoop&, const SoundLoop&) = default;
};

// Plays the WAV file as RequestSound does, but from the loop's end goes on at its start, again
// and again, until the sound is stopped or replaced: the frames before the loop once, then the
// loop over and over, each repeat joined to the one before without a gap or a frame too many.
// A looped sound never ends, so the request always returns at once, whatever kSoundAsync says.
// A loop that does not lie within the file's frames (startFrame < endFrame <= its frames) is not
// used: the file plays once, as RequestSound plays it, and the record says so (looping false,
// with the file's frames).
SoundRecord RequestLoopedSound(const char* soundName, std::uint32_t flags, const SoundLoop& loop);

// How far the sound that this program plays has got.
struct SoundPosition {
    // What the device has taken of it so far; in a looped sound the place in the file, which
    // goes back to the loop's start after each pass.
    std::chrono::milliseconds played{0};
    std::chrono::milliseconds length{0};  // the whole file
    bool looping = false;                 // a looped play, which ends only when stopped
};

// Stops the sound that this program is playing, if any: PlaySound's request with a null name.
void StopSound();

// Where the file that the last request started stands; nothing when no file plays: none was
// started, it was stopped or replaced, it has ended, or the alert sounds in its place.
std::optional<SoundPosition> CurrentSoundPosition();

// How far the device has got with the file that plays, told in place of the device's own count
// when installed with ScopedSoundClock, so that a sound can be moved along without waiting for
// it; a time at or past the file's length is its end. For a looped sound it is the time played
// in all, every pass counted, and the sound never ends.
class SoundClock {
  public:
    virtual ~SoundClock() = default;
    virtual std::chrono::milliseconds Played() = 0;
};

// Installs a clock for the lifetime of this object and restores the previous one afterwards.
using ScopedSoundClock = ScopedSeam<SoundClock>;

// Stops the sound and releases the sound device; the next request opens it again. The program
// calls this before it exits.
void CloseSoundService();

// What a request led to, as the sound observer sees it.
enum class SoundOutcome {
    Stopped,        // a stop request
    PlayedFile,     // the named file started playing
    PlayedAlert,    // the file could not be played; the alert sound started instead
    NothingPlayed,  // an unplayable file with kSoundNoDefault
    NoDevice,       // no sound device could be opened: nothing played
};

struct SoundRecord {
    std::optional<std::string> name;  // empty for a stop request
    std::uint32_t flags = 0;
    SoundOutcome outcome = SoundOutcome::NothingPlayed;
    // Why the file did not play, in the sound system's words: why no device could be opened,
    // or why the file could not be played. Empty when it played, and for a stop request.
    std::string reason;
    // A looped request: the loop asked for, whether the file plays looped, and the file's
    // length in frames, against which the loop was checked (0 when it could not be read).
    std::optional<SoundLoop> loop;
    bool looping = false;
    std::uint64_t frames = 0;
};

// Hears, when installed with ScopedSoundObserver, of every request after it was carried out:
// what it asked for and what it led to.
class SoundObserver {
  public:
    virtual ~SoundObserver() = default;
    virtual void SoundRequested(const SoundRecord& record) = 0;
};

// Installs an observer for the lifetime of this object and restores the previous one afterwards.
using ScopedSoundObserver = ScopedSeam<SoundObserver>;

}  // namespace platform
