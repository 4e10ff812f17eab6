#pragma once

// One conversion from an input file to an output file, with the converter's messages and exit
// codes: 0 for an output file written (also a shortened one from a cut stream, with a warning,
// and one whose loop points were ignored, with a note), 1 for a refusal or failure, which leaves
// the output name as it was (an older file of that name stays untouched).

#include <ostream>

#include "sx/program/CommandLine.h"

namespace sx {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Converts line.input (the input "-" is standard input) into line.output as the line's options
// say.
int ConvertFile(const CommandLine& line, std::ostream& messages);

}  // namespace sx
