/*
 * Escapes names byte by byte so that each prints on one line, and builds a container's failure
 * line so that its path appears only once.
 */
#include "cli/Printable.h"

#include <array>

namespace cli {

namespace {

// The letters of the control characters that C names, from '\a' (7) to '\r' (13).
constexpr std::string_view kControlLetters = "abtnvfr";
constexpr char kFirstLettered = '\a';
constexpr unsigned char kDelete = 0x7F;

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= kFirstLettered && c <= '\r') {
            out += '\\';
            // The table is indexed by distance from '\a': '\t' is 9, and 9 - 7 = 2 picks the 't'.
            out += kControlLetters[static_cast<std::size_t>(c - kFirstLettered)];
        } else if (byte < 0x20 || byte == kDelete) {
            // Three octal digits, highest bits first: 0x1B (27) gives 0, 3 and 3, so "\033". Bytes
            // of 0x80 and above are negative as char and fail both earlier tests, so UTF-8 passes
            // unchanged.
            const std::array<char, 4> octal{'\\', static_cast<char>('0' + (byte >> 6)),
                                            static_cast<char>('0' + ((byte >> 3) & 7)),
                                            static_cast<char>('0' + (byte & 7))};
            out.append(octal.data(), octal.size());
        } else {
            out += c;
        }
    }
    return out;
}

std::string ContainerFailureLine(const std::string& path, const std::string& text) {
    // For path a.big and text "x", the quoted name is absent, so the line is "kestrin-scan: a.big:
    // x".
    const bool named = text.find("\"" + path + "\"") != std::string::npos;
    return "kestrin-scan: " + Printable(named ? text : path + ": " + text);
}

}  // namespace cli
