#pragma once

#include <functional>
#include <string>

#include "convert/CommandHost.h"
#include "platform/system/ChildProcess.h"

namespace convert {

// True when a file exists at path and could be opened for reading and writing at this moment
// with no other handle on it anywhere: the converter has finished writing it. Never throws.
bool FileIsFree(const std::string& path);

// How a wait for the converter's output ended.
enum class WaitEnd {
    OutputReady,     // the output is complete
    ConverterEnded,  // the converter has failed, or ended without leaving a complete output
    Cancelled,       // the caller's cancel check answered true after an event pass
    GaveUp,          // the 101st probe found no output, the converter still at work
};

// Waits for converter's output at path: probes it at once and then after each pause of 100 ms,
// handling the window's pending events once between probes, and gives up after the 101st probe
// (about ten seconds). It also ends as soon as a probe finds the converter failed, or ended
// without a complete output, and after any event pass in which cancelled has come to answer
// true.
WaitEnd WaitForOutput(const std::string& path, platform::ChildProcess& converter, CommandHost& host,
                      const std::function<bool()>& cancelled);

// Gives a converter whose output is complete up to two seconds to end by itself, handling the
// window's events between short waits, so that what it does after its output (its last
// message, removing its temporary files) is not cut short when it is ended. False when
// cancelled has come to answer true after an event pass.
bool LetConverterEnd(platform::ChildProcess& converter, CommandHost& host,
                     const std::function<bool()>& cancelled);

}  // namespace convert
