#pragma once

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// What a job run as another user gave, or why it could not run.
struct OtherUserRun {
    std::optional<std::string> output;
    std::string whyNot;  // for the test's skip message when output is empty
};

// Runs job as a user to whom file permissions apply: the test's own user when it is not root,
// else, in a child process, the user "nobody" (65534), to whom folder (and everything in it) is
// given first, so that the job can make and change files there. Permission bits mean nothing to
// root, so a test of an unreadable file needs this. Gives what job returned; nothing when the
// child could not become that user.
OtherUserRun RunAsOtherUser(const std::string& folder, const std::function<std::string()>& job);

}  // namespace testsupport
