#include "tests/support/ConverterArguments.h"

namespace testsupport {

std::optional<ConverterFiles> ConverterFilesOf(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "-wave" || std::string(argv[3]).rfind("-=", 0) != 0) {
        return std::nullopt;
    }
    return ConverterFiles{argv[2], std::string(argv[3]).substr(2)};
}

std::string DirectoryOfProgram(const std::string& program) {
    const auto slash = program.find_last_of('/');
    return slash == std::string::npos ? "./" : program.substr(0, slash + 1);
}

}  // namespace testsupport
