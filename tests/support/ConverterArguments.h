#pragma once

#include <optional>
#include <string>

namespace testsupport {

// The files named on a converter's command line, "-wave <input> -=<output>", or "-flac" in
// place of "-wave", after the export options' arguments ("-flaclevel 8 -loops 3 -flac ...").
struct ConverterFiles {
    std::string input;
    std::string output;
};

// The input and output when the arguments have the converter's form, nothing otherwise.
std::optional<ConverterFiles> ConverterFilesOf(int argc, char** argv);

// The directory of a program started as program (its argv[0]), with a trailing '/', taken
// relative to the working directory: "./" for a bare name. The stand-in converters keep their
// mode and log files there, beside the sx.exe link that the tests make.
std::string DirectoryOfProgram(const std::string& program);

}  // namespace testsupport
