/*
 * Checks IsPlaceInside's rule for relative names and a FolderTree built over real files: their
 * relative and full paths, sizes and total, a walk ended by the callback, and a root that is a
 * file or missing.
 */
#include "platform/files/FolderTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/Errors.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using platform::FolderTree;

TEST(FolderTreeTest, TellsWhetherANameStaysInsideAFolder) {
    struct Case {
        const char* relative;
        bool inside;
    };
    // Dots inside a segment are fine; empty, absolute, "." and ".." segments, doubled or trailing
    // slashes are refused.
    const Case cases[] = {
        {"a.wav", true},  {"sub/a.wav", true}, {"..a/b..", true}, {"a b/\"c\"", true},
        {"", false},      {"/abs", false},     {"../a", false},   {"a/../b", false},
        {"a/./b", false}, {"a//b", false},     {"a/", false},     {"..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsPlaceInside(c.relative), c.inside) << c.relative;
    }
}

TEST(FolderTreeTest, KeepsPathsAndSizesAndSumsThem) {
    testsupport::ScratchDirectory dir;
    std::filesystem::create_directories(dir / "t/b");
    testsupport::WriteFile(dir / "t/z", "12345");
    testsupport::WriteFile(dir / "t/b/a", "123");
    // A callback that always returns true lets the walk cover the whole tree.
    const FolderTree tree(dir / "t", [] { return true; });

    ASSERT_EQ(tree.FileCount(), 2U);
    EXPECT_EQ(tree.Root(), dir / "t/");
    EXPECT_EQ(tree.RelativePath(0), "z");
    EXPECT_EQ(tree.RelativePath(1), "b/a");
    EXPECT_EQ(tree.FilePath(1), dir / "t/b/a");
    EXPECT_EQ(tree.FileSize(0), 5);
    EXPECT_EQ(tree.TotalSize(), 8);
    EXPECT_FALSE(tree.Stopped());
}

TEST(FolderTreeTest, EndsWhenToldAndRefusesARootThatIsNoFolder) {
    testsupport::ScratchDirectory dir;
    for (const char* name : {"a", "b", "c", "d"}) {
        testsupport::WriteFile(dir / name, "x");
    }
    int asked = 0;
    // The callback returns true once and then false, so the walk ends before all four files are
    // listed.
    const FolderTree stopped(dir.Path(), [&] { return ++asked < 2; });
    EXPECT_TRUE(stopped.Stopped());
    EXPECT_LT(stopped.FileCount(), 4U);

    EXPECT_THROW(FolderTree(dir / "a", [] { return true; }), platform::FolderOpenError);
    EXPECT_THROW(FolderTree(dir / "missing", [] { return true; }), platform::FolderOpenError);
}

}  // namespace
