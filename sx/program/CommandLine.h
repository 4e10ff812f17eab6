#pragma once

// The converter's command line: sx.exe [options] -wave <input> -=<output> for a WAV file, or
// -flac <input> for a FLAC file (the output name glued to "-=" or as the next argument; the
// input "-" is standard input), the options anywhere among them, --help and --version.

#include <span>
#include <string>
#include <string_view>

#include "sx/AudioWriter.h"
#include "sx/Loop.h"

namespace sx {

struct CommandLine {
    enum class Action { Convert, Help, Version, Wrong };
    Action action = Action::Wrong;
    std::string input;
    std::string output;
    bool flac = false;  // -flac <input>: a FLAC file instead of a WAV file
    unsigned flacLevel = kDefaultFlacLevel;
    // From -loops, -fade, -fadedelay, -ending and -looppoints: -ending plays the stream's ending,
    // -looppoints keeps the loop points, and any of the other three fades the looped stream out.
    LoopOptions loop;
    std::string error;  // for Action::Wrong: what is wrong, in one line
};

// `args` are the arguments after the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// The usage text, several lines, each ending in a newline.
std::string UsageText();

}  // namespace sx
