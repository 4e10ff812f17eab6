#pragma once

// Names for the kinds of file that can stand at a name, for the messages that refuse one.

#include <sys/types.h>

#include <string>

namespace sx {

// "a directory", "a named pipe", "a character device" and so on, for the kind in `mode`.
std::string FileKindName(mode_t mode);

// Why a file of this kind is refused, as the end of a message line: the system's own text for
// a directory ("Is a directory"), "it is a socket" and the like for the rest.
std::string RefusedKindText(mode_t mode);

}  // namespace sx
