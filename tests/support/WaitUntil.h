#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Polls condition until it holds or a generous deadline has passed; true when it held. The
// deadline only bounds a test that has already failed, it is no timing assumption.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

}  // namespace testsupport
