#include "tests/support/ConverterArguments.h"

namespace testsupport {

std::optional<ConverterFiles> ConverterFilesOf(int argc, char** argv) {
    if (argc < 4) {
        return std::nullopt;
    }
    // Only the last three arguments count, so any export options before them pass: "-flac a.asf
    // -=b.flac" gives a.asf and b.flac.
    const std::string format = argv[argc - 3];
    const std::string output = argv[argc - 1];
    if ((format != "-wave" && format != "-flac") || output.rfind("-=", 0) != 0) {
        return std::nullopt;
    }
    return ConverterFiles{argv[argc - 2], output.substr(2)};
}

// Returns the part through the last slash: "bin/sx" gives "bin/".
std::string DirectoryOfProgram(const std::string& program) {
    const auto slash = program.find_last_of('/');
    return slash == std::string::npos ? "./" : program.substr(0, slash + 1);
}

}  // namespace testsupport
