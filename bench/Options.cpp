/*
 * Turns a command line into the caller's own variables. Each registering method stores an Entry
 * whose setter closure holds a reference to its target, so every target must outlive the Parse
 * call. Named entries and values by place go to two lists, each kept in registration order. Parse
 * walks argv once, sending each argument that begins with "--" to the named entry of that name and
 * every other argument to the next positional entry. UsageText is built from the same two lists.
 */
#include "bench/Options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace bench {

namespace {

// A whole number of at least 1 that fills the text and fits the type.
template <typename Number>
bool ParseCount(const std::string& text, Number& value) {
    // from_chars takes no leading '+' or space and reports out of range on overflow; the stop
    // check rejects trailing text, so "5x" fails, and "-3" parses but fails the last test.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= 1;
}

// A number greater than 0 that fills the text.
bool ParsePositive(const std::string& text, double& value) {
    char* end = nullptr;
    // strtod skips leading space, so " 2.5" is taken while "2.5 " is not; isfinite rejects "inf",
    // "nan" and values that overflow, such as "1e999".
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value) && value > 0;
}

}  // namespace

Options::Options(std::string program) : program_(std::move(program)) {}

void Options::Count(const std::string& name, int& target) {
    named_.push_back({name, "N", [&target](const std::string& text) {
                          int value = 0;
                          if (!ParseCount(text, value)) {
                              return false;
                          }
                          target = value;
                          return true;
                      }});
}

void Options::Counts(const std::string& name, const std::string& placeholder,
                     std::vector<std::int64_t>& target) {
    named_.push_back({name, placeholder, [&target](const std::string& text) {
                          std::vector<std::int64_t> values;
                          // Splits on commas and parses each piece with ParseCount: "4,16" gives
                          // the pieces "4" and "16", while an empty text, "4,,16" or "4," yields
                          // an empty piece that fails. The target keeps its old value on any
                          // failure.
                          std::size_t begin = 0;
                          for (;;) {
                              const std::size_t comma = text.find(',', begin);
                              std::int64_t value = 0;
                              // When comma is npos, comma - begin is huge and substr takes the
                              // rest of the text.
                              if (!ParseCount(text.substr(begin, comma - begin), value)) {
                                  return false;
                              }
                              values.push_back(value);
                              if (comma == std::string::npos) {
                                  break;
                              }
                              begin = comma + 1;
                          }
                          target = std::move(values);
                          return true;
                      }});
}

// Only empty text is rejected; the directory is not checked to exist.
void Options::Directory(const std::string& name, std::string& target) {
    named_.push_back({name, "DIR", [&target](const std::string& text) {
                          if (text.empty()) {
                              return false;
                          }
                          target = text;
                          return true;
                      }});
}

void Options::Text(const std::string& name, const std::string& placeholder, std::string& target) {
    named_.push_back({name, placeholder, [&target](const std::string& text) {
                          if (text.empty()) {
                              return false;
                          }
                          target = text;
                          return true;
                      }});
}

void Options::Number(const std::string& name, const std::string& placeholder, double& target) {
    named_.push_back({name, placeholder, [&target](const std::string& text) {
                          double value = 0;
                          if (!ParsePositive(text, value)) {
                              return false;
                          }
                          target = value;
                          return true;
                      }});
}

void Options::Flag(const std::string& name, bool& target) {
    // A flag takes no value: Parse sees the empty placeholder, calls this setter with empty text
    // and ignores its result.
    named_.push_back({name, "", [&target](const std::string&) {
                          target = true;
                          return true;
                      }});
}

void Options::PositionalNumber(const std::string& placeholder, double& target) {
    positional_.push_back({"", placeholder, [&target](const std::string& text) {
                               double value = 0;
                               if (!ParsePositive(text, value)) {
                                   return false;
                               }
                               target = value;
                               return true;
                           }});
}

void Options::PositionalText(const std::string& placeholder, std::string& target) {
    // Unlike Text, an empty argument is taken.
    positional_.push_back({"", placeholder, [&target](const std::string& text) {
                               target = text;
                               return true;
                           }});
}

bool Options::Parse(int argc, const char* const* argv) {
    std::size_t place = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--", 0) == 0) {
            const Entry* option = nullptr;
            // There is no break, so when a name is registered twice the last entry wins.
            for (const Entry& entry : named_) {
                if (entry.name == argument) {
                    option = &entry;
                }
            }
            if (option == nullptr) {
                return false;
            }
            if (option->placeholder.empty()) {
                option->set("");
            } else if (i + 1 >= argc || !option->set(argv[++i])) {
                return false;
            }
        } else if (place >= positional_.size() || !positional_[place++].set(argument)) {
            return false;
        }
    }
    return true;
}

std::string Options::UsageText() const {
    // For program "p" with Count("--rounds") and a Flag "--dry", the text is "usage: p [--rounds
    // N] [--dry]".
    std::string text = "usage: " + program_;
    for (const Entry& entry : named_) {
        text +=
            " [" + entry.name + (entry.placeholder.empty() ? "" : " " + entry.placeholder) + "]";
    }
    for (const Entry& entry : positional_) {
        text += " [" + entry.placeholder + "]";
    }
    return text;
}

int Options::Usage() const {
    std::fprintf(stderr, "%s\n", UsageText().c_str());
    return 2;
}

}  // namespace bench
