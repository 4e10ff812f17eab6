#pragma once

#include <string>

#include "platform/files/Errors.h"

namespace testsupport {

// The failure text of action, or "(no failure)" when it does not fail.
template <typename Action>
std::string FailureText(Action action) {
    try {
        action();
    } catch (const platform::Error& error) {
        return error.what();
    }
    return "(no failure)";
}

}  // namespace testsupport
