// What processes killed outright leave behind: removed once their process has ended, when it is
// this user's and named as such; nothing else.
#include "platform/files/Leftovers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended (and been reaped), which no process has until the system
// hands it out again.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(LeftoversTest, RemovesOnlyWhatEndedProcessesOfThisUserLeft) {
    const testsupport::ScratchDirectory dir;
    const std::string gone = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const std::string outside = dir / "outside";
    fs::create_directory(outside);
    testsupport::WriteFile(outside + "/kept", "kept");

    struct Entry {
        std::string name;
        bool folder;
        bool removed;
    };
    const std::vector<Entry> entries{
        {".left-" + gone + ".part", false, true},
        {".left-" + gone, false, true},
        {".left-" + gone + "-Ab12Cd", true, true},
        {".left-" + self + ".part", false, false},
        {".left-" + parent + ".part", false, false},
        {".left-" + gone + "x.part", false, false},
        {".left-" + gone + "_part", false, false},
        {".left-.part", false, false},
        {".left-0.part", false, false},
        {".other-" + gone + ".part", false, false},
        {"left-" + gone + ".part", false, false},
    };
    for (const Entry& entry : entries) {
        if (entry.folder) {
            fs::create_directory(dir / entry.name);
            testsupport::WriteFile(dir / entry.name + "/1.asf", "copy");
        } else {
            testsupport::WriteFile(dir / entry.name, "left");
        }
    }
    // A link with a leftover's name goes as a link; what it leads to stays.
    fs::create_directory_symlink(outside, dir / (".left-" + gone + "-link"));
    // Another user's leftover stays (only root can make one).
    const std::string theirs = dir / (".left-" + gone + ".theirs");
    testsupport::WriteFile(theirs, "theirs");
    const bool chowned = ::geteuid() == 0 && ::chown(theirs.c_str(), 65534, 65534) == 0;

    platform::RemoveLeftovers(dir.Path(), ".left-");

    for (const Entry& entry : entries) {
        EXPECT_EQ(testsupport::Exists(dir / entry.name), !entry.removed) << entry.name;
    }
    EXPECT_FALSE(testsupport::Exists(dir / (".left-" + gone + "-link")));
    EXPECT_EQ(testsupport::ReadFile(outside + "/kept"), "kept");
    EXPECT_EQ(testsupport::Exists(theirs), chowned);
}

TEST(LeftoversTest, NamesCarryThisProcesssId) {
    EXPECT_EQ(platform::LeftoverName(".left-", ".part"),
              ".left-" + std::to_string(::getpid()) + ".part");
}

}  // namespace
