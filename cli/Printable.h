#pragma once

#include <string>
#include <string_view>

namespace cli {

// How kestrin-scan prints names: one line each, whatever bytes the names hold, while the files
// keep their real names. Control characters and backslashes are written as C escapes, as `ls -b`
// writes them ("\n", "\t", "\\", and "\ooo" in octal for those without a letter); every other
// byte, UTF-8 included, as it is.
std::string Printable(std::string_view text);

// The line, without its end, that tells a failure of the container at path: "kestrin-scan:
// <path>: <text>", or "kestrin-scan: <text>" where the text names the path already ("Cannot open
// file "<path>". No such file or directory"); printable.
std::string ContainerFailureLine(const std::string& path, const std::string& text);

}  // namespace cli
