#pragma once

#include <string>

namespace convert {

// The English name of a movie's language code, as block ids carry it ("FR" gives "French",
// "GE" and "DE" both "German"); the code itself for a code that is not known, and "" for no code
// (a stream with the default ids).
std::string LanguageName(const std::string& code);

}  // namespace convert
