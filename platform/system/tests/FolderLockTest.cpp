/*
 * Checks a folder lock that counts claims within one process and shuts out other processes. Nested
 * claims on the same folder in this process are all granted. Another process stays locked out
 * until the last claim ends. A folder held by another process is refused until it is released, and
 * a folder that cannot be opened is granted without any lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/system/FolderLock.h"
#include "tests/support/HeldByOtherProcess.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using platform::FolderLock;
using testsupport::OtherProcessCanLock;

TEST(FolderLockTest, KeepsOtherProcessesOutUntilTheLastNestedClaimEnds) {
    const testsupport::ScratchDirectory folder;
    const testsupport::ScratchDirectory otherFolder;
    ASSERT_TRUE(OtherProcessCanLock(folder.Path()));

    // Held in an optional so that reset ends the outer claim at a chosen point, after the inner
    // claim has gone.
    std::optional<FolderLock> outer(folder.Path());
    ASSERT_TRUE(outer->Held());
    EXPECT_FALSE(OtherProcessCanLock(folder.Path()));
    EXPECT_TRUE(OtherProcessCanLock(otherFolder.Path()));
    {
        // A command run from the event pass of another one, in the same player.
        const FolderLock inner(folder.Path());
        EXPECT_TRUE(inner.Held());
    }
    EXPECT_FALSE(OtherProcessCanLock(folder.Path())) << "the outer claim still holds";
    outer.reset();
    EXPECT_TRUE(OtherProcessCanLock(folder.Path()));
}

TEST(FolderLockTest, IsRefusedWhileAnotherProcessHoldsTheFolderAndGrantedAfterwards) {
    const testsupport::ScratchDirectory folder;
    // The helper keeps the folder open and locked from a separate process until Release is called.
    testsupport::HeldByOtherProcess otherPlayer(folder.Path(), O_RDONLY | O_DIRECTORY, true);
    {
        const FolderLock refused(folder.Path());
        EXPECT_FALSE(refused.Held());
    }
    otherPlayer.Release();
    const FolderLock granted(folder.Path());
    EXPECT_TRUE(granted.Held());
    EXPECT_FALSE(OtherProcessCanLock(folder.Path()));
}

TEST(FolderLockTest, AFolderThatCannotBeOpenedIsGrantedWithoutALock) {
    const testsupport::ScratchDirectory scratch;
    // The folder does not exist, so Held is true for both claims although nothing is locked.
    const FolderLock lock(scratch / "missing/");
    EXPECT_TRUE(lock.Held());
    const FolderLock nested(scratch / "missing/");
    EXPECT_TRUE(nested.Held());
}

}  // namespace
