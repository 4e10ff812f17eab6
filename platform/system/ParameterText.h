#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a parameter text into arguments by the usual Windows command-line rules: blanks and
// tabs separate arguments outside double quotes; a quote toggles quoting and is dropped;
// backslashes are literal except before a quote, where 2n of them give n and a toggling quote,
// and 2n+1 give n and a literal quote; inside quotes "" gives one literal quote; "" alone is an
// empty argument.
std::vector<std::string> SplitCommandLine(const std::string& parameters);

// The text to place between two double quotes so that SplitCommandLine gives back exactly
// name: quotes become \" and the backslashes before a quote or before the closing quote are
// doubled. A name without quotes and trailing backslashes comes back unchanged.
std::string EscapeForQuotes(const std::string& name);

}  // namespace platform
