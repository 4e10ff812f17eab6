/*
 * Looks up the English name of a language code by a linear scan of a fixed table of code and name
 * pairs, in which two codes may share one name; a code not in the table, the empty one included,
 * comes back unchanged.
 */
#include "convert/LanguageNames.h"

#include <array>
#include <string_view>

namespace convert {
namespace {

struct Language {
    std::string_view code;
    std::string_view name;
};

// The codes that movies carry, older and newer ones side by side.
constexpr std::array kLanguages{
    Language{"EN", "English"},
    Language{"FR", "French"},
    Language{"GE", "German"},
    Language{"DE", "German"},
    Language{"IT", "Italian"},
    Language{"SP", "Castilian Spanish"},
    Language{"ES", "Castilian Spanish"},
    Language{"MX", "Mexican Spanish"},
    Language{"RU", "Russian"},
    Language{"JA", "Japanese"},
    Language{"JP", "Japanese"},
    Language{"PL", "Polish"},
    Language{"BR", "Brazilian Portuguese"},
};

}  // namespace

std::string LanguageName(const std::string& code) {
    for (const Language& language : kLanguages) {
        // The match is exact and case-sensitive, so "fr" is not found and comes back as "fr".
        if (language.code == code) {
            return std::string(language.name);
        }
    }
    return code;
}

}  // namespace convert
