#pragma once

#include <string>

#include "platform/system/ChildProcess.h"

namespace convert {

// The converter's own message in errorText (what it wrote to standard error): its first line
// that is not empty,
// without the "sx.exe: " with which the converter tags its messages and without the quoted
// input name that it puts before the reason ("\"<input>\": "), which means nothing to the
// user. Empty when it wrote nothing.
std::string ConverterMessage(const std::string& errorText, const std::string& input);

// Why a converter that has ended, or could not start, gave no output, in words for the user:
//   not started            sx.exe could not be started: <the system's reason>
//   ended by a signal      sx.exe crashed (<the signal's description>, signal <number>)
//   failed with a message  <its message, as ConverterMessage gives it>
//   failed silently        sx.exe failed with exit status <code>
//   exited with 0          sx.exe finished without writing "<output>"
// input and output are the names the converter was given.
std::string ConverterFailure(const platform::ChildProcess& converter, const std::string& input,
                             const std::string& output);

}  // namespace convert
