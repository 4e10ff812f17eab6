/*
 * Checks the file routines and MemoryStream against real files in a scratch directory: existence
 * and link tests, path splitting, the program directory, making folders and files, moving a file
 * into place, and whole and ranged loads and saves. Each fixture test builds its own files under
 * dir_. Faults set through testsupport::faults, and any program-directory override, are cleared in
 * TearDown so none reaches the next test. Failures are compared by their full user-visible text
 * through FailureText, which pins both the wording and the system's reason that follows the path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/files/Errors.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/Streams.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

using testsupport::FailureText;
using testsupport::ReadFile;

class FileRoutinesTest : public ::testing::Test {
  protected:
    // Runs after every test body, including one cut short by a failed ASSERT, so a fault or
    // override set halfway through a test never outlives it.
    void TearDown() override {
        testsupport::faults::ClearAll();
        platform::SetProgramDirectory("");
    }

    // Every path a test builds lies below the scratch directory.
    std::string PathOf(const std::string& name) const { return dir_ / name; }

    // Takes exactly Size() bytes, embedded zeros included, so a stream's contents compare as a
    // std::string.
    static std::string Contents(const platform::MemoryStream& stream) {
        return std::string(reinterpret_cast<const char*>(stream.Data()),
                           static_cast<std::size_t>(stream.Size()));
    }

    testsupport::ScratchDirectory dir_;
};

// A link counts when what it leads to is a regular file, so a dangling link counts as missing, and
// a directory is refused even though it exists.
TEST_F(FileRoutinesTest, FileExistsOnlyForRegularFilesAndLinksToThem) {
    const std::string file = dir_.Write("a.dat", "x");
    fs::create_symlink(file, PathOf("link"));
    fs::create_symlink(PathOf("gone"), PathOf("dangling"));
    fs::create_directory(PathOf("sub"));

    EXPECT_TRUE(platform::FileExists(file));
    EXPECT_TRUE(platform::FileExists(PathOf("link")));
    EXPECT_FALSE(platform::FileExists(PathOf("dangling")));
    EXPECT_FALSE(platform::FileExists(PathOf("sub")));
    EXPECT_FALSE(platform::FileExists(PathOf("missing")));
    EXPECT_FALSE(platform::FileExists(""));
}

// A relative link is resolved from the link's own folder ("../program" from bin/), chains of links
// are followed, and the target is matched as the same file, not the same name or contents.
TEST_F(FileRoutinesTest, IsSymbolicLinkToHoldsOnlyForALinkThatLeadsToThatVeryFile) {
    const std::string file = dir_.Write("program", "x");
    dir_.Write("copy", "x");
    fs::create_directories(PathOf("bin"));
    fs::create_symlink("../program", PathOf("bin/relative"));
    fs::create_symlink(file, PathOf("absolute"));
    fs::create_symlink("absolute", PathOf("chained"));
    fs::create_hard_link(file, PathOf("hard"));
    fs::create_symlink("copy", PathOf("to-copy"));
    fs::create_symlink("gone", PathOf("dangling"));
    fs::create_directory(PathOf("folder"));
    fs::create_symlink("folder", PathOf("to-folder"));
    struct Case {
        const char* link;
        std::string target;
        bool expected;
    };
    // A hard link is the same file as its target, so it matches as a target but is refused as the
    // link. "to-copy" leads to a file with equal bytes that is another file, and is refused. A
    // link to a folder is accepted.
    const std::vector<Case> cases{
        {"bin/relative", file, true},
        {"absolute", file, true},
        {"chained", file, true},
        {"absolute", PathOf("hard"), true},  // the same file under another name
        {"to-folder", PathOf("folder"), true},
        {"hard", file, false},  // no symbolic link
        {"program", file, false},
        {"to-copy", file, false},
        {"dangling", file, false},
        {"dangling", PathOf("gone"), false},
        {"missing", file, false},
        {"absolute", PathOf("missing"), false},
        {"", file, false},
    };
    // SCOPED_TRACE tags each failed expectation with the link and target of its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.target);
        EXPECT_EQ(platform::IsSymbolicLinkTo(PathOf(c.link), c.target), c.expected);
    }
}

// The second call finds nothing and returns false, and a directory is refused and left standing.
TEST_F(FileRoutinesTest, DeleteFileSaysWhetherItRemovedOne) {
    const std::string file = dir_.Write("a.dat", "x");
    fs::create_directory(PathOf("sub"));

    EXPECT_TRUE(platform::DeleteFile(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(platform::DeleteFile(file));
    EXPECT_FALSE(platform::DeleteFile(PathOf("sub")));
    EXPECT_TRUE(fs::is_directory(PathOf("sub")));
}

// name becomes the suffix of the instantiated test's name, so each must be unique and made of
// letters, digits and underscores.
struct PathSplitCase {
    const char* name;
    const char* path;
    const char* fileName;
    const char* filePath;
};

class PathSplitTest : public ::testing::TestWithParam<PathSplitCase> {};

// The third check proves the split drops no character: the last slash goes with the path part, and
// path plus name rebuild the input.
TEST_P(PathSplitTest, SplitsAtTheLastSlash) {
    const PathSplitCase& c = GetParam();
    EXPECT_EQ(platform::ExtractFileName(c.path), c.fileName);
    EXPECT_EQ(platform::ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(platform::ExtractFilePath(c.path) + platform::ExtractFileName(c.path), c.path);
}

// A trailing slash yields an empty name; "/" stays whole as the path; a backslash is an ordinary
// character of the name.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplitTest,
    ::testing::Values(PathSplitCase{"FullPath", "/home/u/music.dat", "music.dat", "/home/u/"},
                      PathSplitCase{"BareName", "music.dat", "music.dat", ""},
                      PathSplitCase{"TrailingSlash", "/home/u/", "", "/home/u/"},
                      PathSplitCase{"Root", "/", "", "/"}, PathSplitCase{"Empty", "", "", ""},
                      PathSplitCase{"DotsAndBlanks", "/a b/c.d/x y.e.f", "x y.e.f", "/a b/c.d/"},
                      PathSplitCase{"BackslashIsOrdinary", "/a/b\\c", "b\\c", "/a/"}),
    [](const ::testing::TestParamInfo<PathSplitCase>& row) { return std::string(row.param.name); });

// Both paths are canonicalised because the executable's name may reach it through links. Setting
// an empty directory drops the override and brings back the executable's own directory.
TEST_F(FileRoutinesTest, ProgramDirectoryIsTheExecutablesDirectoryUnlessOverridden) {
    const std::string exe = platform::ApplicationExeName();
    EXPECT_EQ(fs::canonical(exe), fs::canonical("/proc/self/exe"));
    EXPECT_EQ(platform::ProgramDirectory(), platform::ExtractFilePath(exe));
    EXPECT_EQ(platform::ProgramDirectory().back(), '/');

    platform::SetProgramDirectory("/somewhere/else/");
    EXPECT_EQ(platform::ProgramDirectory(), "/somewhere/else/");
    platform::SetProgramDirectory("");
    EXPECT_EQ(platform::ProgramDirectory(), platform::ExtractFilePath(exe));
}

// The folder is accepted with or without a trailing slash; a plain file, with or without a slash,
// and a missing folder are refused.
TEST_F(FileRoutinesTest, DirectoryIsWritableOnlyForADirectoryThatTakesNewFiles) {
    const std::string file = dir_.Write("plain", "x");
    fs::create_directory(PathOf("sub"));

    EXPECT_TRUE(platform::DirectoryIsWritable(dir_.Path()));
    EXPECT_TRUE(platform::DirectoryIsWritable(PathOf("sub/")));
    EXPECT_FALSE(platform::DirectoryIsWritable(file));
    EXPECT_FALSE(platform::DirectoryIsWritable(file + "/"));
    EXPECT_FALSE(platform::DirectoryIsWritable(PathOf("missing/")));

    // The fault covers only that folder: its subfolder "sub" still takes new files.
    testsupport::faults::RefuseNewFilesIn(dir_.Path());
    EXPECT_FALSE(platform::DirectoryIsWritable(dir_.Path()));
    EXPECT_TRUE(platform::DirectoryIsWritable(PathOf("sub/")));
    // A new file there is refused as the system refuses one without write permission.
    try {
        platform::CreateNewFile(PathOf("new"), 0644);
        ADD_FAILURE() << "a new file was made in a folder that takes none";
    } catch (const platform::FileCreateError& error) {
        EXPECT_EQ(error.SystemError(), EACCES);
    }
    EXPECT_FALSE(fs::exists(PathOf("new")));
    // Succeeds in the subfolder while the parent refuses new files.
    platform::CreateNewFile(PathOf("sub/new"), 0644);
    testsupport::faults::ClearAll();
    EXPECT_TRUE(platform::DirectoryIsWritable(dir_.Path()));

    // The check is skipped for root, since root is not refused by the permission bits.
    if (::geteuid() != 0) {
        // Root writes into any folder whatever its permission bits; others are refused.
        fs::permissions(PathOf("sub"), fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(platform::DirectoryIsWritable(PathOf("sub/")));
    }
}

// The umask is set to 022 for the calls, so owner_all on the new folders shows the 0700 passed in,
// not the umask.
TEST_F(FileRoutinesTest, ForceDirectoriesMakesWhatIsMissingAndReportsWhatStandsInTheWay) {
    const mode_t umask = ::umask(022);
    fs::create_directory(PathOf("kept"));
    fs::permissions(PathOf("kept"), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_exec);
    const auto keptPermissions = fs::status(PathOf("kept")).permissions();

    platform::ForceDirectories(PathOf("kept/a/b/c/"), 0700);
    // A second call over folders that all exist already must succeed and change nothing.
    platform::ForceDirectories(PathOf("kept/a/b/c/"), 0700);
    ::umask(umask);

    EXPECT_TRUE(fs::is_directory(PathOf("kept/a/b/c")));
    // A folder that existed beforehand keeps its own bits; only the folders that were made get
    // 0700.
    EXPECT_EQ(fs::status(PathOf("kept")).permissions(), keptPermissions);
    EXPECT_EQ(fs::status(PathOf("kept/a")).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(PathOf("kept/a/b/c")).permissions(), fs::perms::owner_all);

    dir_.Write("plain", "x");
    // A plain file in the way yields ENOTDIR's text both as the last component and as a parent of
    // one, and the file is left untouched.
    for (const std::string& blocked : {PathOf("plain/"), PathOf("plain/below/")}) {
        EXPECT_EQ(FailureText([&] { platform::ForceDirectories(blocked, 0700); }),
                  "Cannot create folder \"" + blocked + "\". Not a directory")
            << blocked;
    }
    EXPECT_EQ(ReadFile(PathOf("plain")), "x");
}

// Each call makes a new folder whose name starts with the prefix, ends in a slash and has mode
// 0700.
TEST_F(FileRoutinesTest, AUniqueFolderIsNewPrivateAndNeverTheSameTwice) {
    const std::string first = platform::MakeUniqueFolder(PathOf("batch-"));
    const std::string second = platform::MakeUniqueFolder(PathOf("batch-"));

    EXPECT_NE(first, second);
    for (const std::string& folder : {first, second}) {
        EXPECT_EQ(folder.rfind(PathOf("batch-"), 0), 0U) << folder;
        EXPECT_EQ(folder.back(), '/');
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    }
    // The message names the prefix followed by six X characters.
    EXPECT_EQ(FailureText([&] { platform::MakeUniqueFolder(PathOf("missing/batch-")); }),
              "Cannot create folder \"" + PathOf("missing/batch-XXXXXX") +
                  "\". No such file or directory");
}

// Creating over an existing file fails with "File exists" and leaves its contents alone.
TEST_F(FileRoutinesTest, ANewFileIsNeverOneThatStoodThereAlready) {
    const std::string path = dir_.Write("taken", "kept");
    EXPECT_EQ(FailureText([&] { platform::CreateNewFile(path, 0600); }),
              "Cannot create file \"" + path + "\". File exists");
    EXPECT_EQ(ReadFile(path), "kept");

    const std::string fresh = PathOf("fresh");
    {
        const platform::FileHandle file = platform::CreateNewFile(fresh, 0600);
        const std::string bytes = "written";
        platform::WriteAll(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(ReadFile(fresh), "written");
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const platform::FileHandle file = platform::OpenForReading(fresh);
    std::vector<std::uint8_t> buffer(16);
    // From offset 3 of the 7-byte file only 4 bytes are left, so a 16-byte request returns 4; at
    // offset 7, the end, it returns 0 and does not throw.
    EXPECT_EQ(platform::ReadAt(file, buffer.data(), buffer.size(), 3), 4U);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "tten");
    EXPECT_EQ(platform::ReadAt(file, buffer.data(), buffer.size(), 7), 0U);
}

// The moved file takes the place of what stands at the target, or not (Keep), and gets the
// permission bits of the regular file it replaces, else those of a new file (0666 less the umask).
TEST_F(FileRoutinesTest, MoveIntoPlaceReplacesOrKeepsTheTargetAndCarriesItsPermissions) {
    using platform::ExistingTarget;
    constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // 0666 less the umask 027 is 0640: owner read and write, group read.
    constexpr fs::perms kNew = kOwnerOnly | fs::perms::group_read;  // under the umask 027
    // permissions of fs::perms::unknown marks a case where the target is a link, so only the
    // link's presence is checked.
    struct Case {
        const char* name;
        std::function<void(const std::string& target)> arrange;
        ExistingTarget existing;
        bool moved;
        std::string contents;
        fs::perms permissions;
    };
    const std::vector<Case> cases{
        {"nothing there", [](const std::string&) {}, ExistingTarget::Keep, true, "new", kNew},
        {"nothing there, replacing", [](const std::string&) {}, ExistingTarget::Replace, true,
         "new", kNew},
        {"a file of mode 0600, replaced",
         [](const std::string& target) {
             testsupport::WriteFile(target, "old");
             fs::permissions(target, kOwnerOnly);
         },
         ExistingTarget::Replace, true, "new", kOwnerOnly},
        {"a file of mode 0664, replaced",
         [](const std::string& target) {
             testsupport::WriteFile(target, "old");
             fs::permissions(target, kOwnerOnly | fs::perms::group_read | fs::perms::group_write |
                                         fs::perms::others_read);
         },
         ExistingTarget::Replace, true, "new",
         kOwnerOnly | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read},
        {"a file, kept",
         [](const std::string& target) {
             testsupport::WriteFile(target, "old");
             fs::permissions(target, kOwnerOnly);
         },
         ExistingTarget::Keep, false, "old", kOwnerOnly},
        {"a link to nothing, kept",
         [](const std::string& target) { fs::create_symlink("gone", target); },
         ExistingTarget::Keep, false, "", fs::perms::unknown},
    };
    // Each case starts from a new 0600 part and a target with nothing at it. Where the result is
    // kNew rather than 0600, the part's own bits were not carried over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string part = dir_.Write("part", "new");
        fs::permissions(part, kOwnerOnly);
        const std::string target = PathOf("target");
        // fs::remove takes away a link itself, never what it leads to, so the dangling link of an
        // earlier case goes too.
        fs::remove(target);
        c.arrange(target);
        // The umask 027 is in force only around the move, so kNew is the mode a new file gets.
        const mode_t umask = ::umask(027);
        const bool moved = platform::MoveIntoPlace(part, target, c.existing);
        ::umask(umask);

        EXPECT_EQ(moved, c.moved);
        // The part is gone exactly when it was moved; a kept target leaves it in place.
        EXPECT_EQ(fs::exists(part), !c.moved);
        if (c.permissions == fs::perms::unknown) {
            EXPECT_TRUE(fs::is_symlink(target));
            continue;
        }
        EXPECT_EQ(ReadFile(target), c.contents);
        EXPECT_EQ(fs::status(target).permissions(), c.permissions);
    }

    // A missing source gives the create error naming the target with ENOENT's text, in both modes,
    // and no target appears.
    const std::string missing = PathOf("missing");
    for (const ExistingTarget existing : {ExistingTarget::Replace, ExistingTarget::Keep}) {
        EXPECT_EQ(
            FailureText([&] { platform::MoveIntoPlace(missing, PathOf("elsewhere"), existing); }),
            "Cannot create file \"" + PathOf("elsewhere") + "\". No such file or directory");
    }
    EXPECT_FALSE(fs::exists(PathOf("elsewhere")));
}

// 70000 bytes of i * 7 run past 64 KiB, and there is a zero byte wherever i is a multiple of 256,
// since 7 is odd.
TEST_F(FileRoutinesTest, SaveThenLoadKeepsEveryByteIncludingZeros) {
    std::string bytes;
    for (int i = 0; i < 70000; ++i) {
        bytes.push_back(static_cast<char>(i * 7));
    }
    platform::MemoryStream out;
    out.SetSize(static_cast<std::int64_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), out.Data());
    const std::string path = PathOf("round.bin");
    out.SaveToFile(path);

    platform::MemoryStream in;
    in.LoadFromFile(path);
    EXPECT_EQ(Contents(in), bytes);
}

// A 3-byte save over a 28-byte file leaves only "new", so the file is emptied first. An empty
// stream writes an empty file, and loading it gives a size of 0.
TEST_F(FileRoutinesTest, SaveEmptiesALongerFileAndAnEmptyStreamGivesAnEmptyFile) {
    const std::string path = dir_.Write("target.asf", "old contents that are longer");
    platform::MemoryStream stream;
    stream.SetSize(3);
    std::copy_n("new", 3, stream.Data());
    stream.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "new");

    platform::MemoryStream empty;
    empty.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "");
    empty.LoadFromFile(path);
    EXPECT_EQ(empty.Size(), 0);
}

// A range may end at the end of the file exactly: 6 + 4 = 10 and a length of 0 at offset 10 both
// load.
TEST_F(FileRoutinesTest, LoadRangeReadsExactlyTheRangeAndRefusesOneThatRunsPastTheEnd) {
    const std::string path = dir_.Write("c.dat", "0123456789");
    platform::MemoryStream stream;
    stream.LoadRangeFromFile(path, 3, 4);
    EXPECT_EQ(Contents(stream), "3456");
    stream.LoadRangeFromFile(path, 6, 4);
    EXPECT_EQ(Contents(stream), "6789");
    stream.LoadRangeFromFile(path, 10, 0);
    EXPECT_EQ(stream.Size(), 0);

    stream.LoadRangeFromFile(path, 0, 2);
    // 7 + 4 = 11 runs past the 10 bytes; offset 11 starts past the end; a negative offset is
    // refused. None of these changes the "01" loaded before.
    EXPECT_EQ(FailureText([&] { stream.LoadRangeFromFile(path, 7, 4); }), "Stream read error");
    EXPECT_EQ(FailureText([&] { stream.LoadRangeFromFile(path, 11, 1); }), "Stream read error");
    EXPECT_EQ(FailureText([&] { stream.LoadRangeFromFile(path, -1, 2); }), "Stream read error");
    EXPECT_EQ(Contents(stream), "01") << "a failed load leaves the stream as it was";
}

// Each open failure is reported with the path exactly as passed and the text of the errno.
TEST_F(FileRoutinesTest, OpenFailuresNameTheFullPathAndTheSystemsReason) {
    const std::string missing = PathOf("missing.dat");
    const std::string directory = PathOf("sub");
    fs::create_directory(directory);
    const std::string locked = dir_.Write("locked.dat", "abc");
    testsupport::faults::FailOpen(locked, EACCES);

    platform::MemoryStream stream;
    EXPECT_EQ(FailureText([&] { stream.LoadFromFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(FailureText([&] { stream.LoadFromFile(directory); }),
              "Cannot open file \"" + directory + "\". Is a directory");
    EXPECT_EQ(FailureText([&] { stream.LoadFromFile(locked); }),
              "Cannot open file \"" + locked + "\". Permission denied");
    EXPECT_EQ(FailureText([&] { stream.LoadRangeFromFile(locked, 0, 1); }),
              "Cannot open file \"" + locked + "\". Permission denied");
    // The injected EACCES also applies to a save, and the refused create leaves "abc" in place.
    EXPECT_EQ(FailureText([&] { stream.SaveToFile(locked); }),
              "Cannot create file \"" + locked + "\". Permission denied");
    EXPECT_EQ(ReadFile(locked), "abc") << "a refused create leaves the target as it was";

    const std::string noDirectory = PathOf("nowhere/out.asf");
    EXPECT_EQ(FailureText([&] { stream.SaveToFile(noDirectory); }),
              "Cannot create file \"" + noDirectory + "\". No such file or directory");
    EXPECT_EQ(FailureText([&] { stream.SaveToFile(directory); }),
              "Cannot create file \"" + directory + "\". Is a directory");
}

// The fault lets the first 4999 bytes be read, so loading all 5000 fails both as a whole file and
// as a range, and the stream keeps "xx".
TEST_F(FileRoutinesTest, AReadThatFallsShortIsAStreamReadErrorAndKeepsTheOldContents) {
    const std::string path = dir_.Write("c.dat", std::string(5000, 'x'));
    platform::MemoryStream stream;
    stream.LoadRangeFromFile(path, 0, 2);

    testsupport::faults::FailReadAfter(path, 4999);
    EXPECT_EQ(FailureText([&] { stream.LoadFromFile(path); }), "Stream read error");
    EXPECT_EQ(FailureText([&] { stream.LoadRangeFromFile(path, 0, 5000); }), "Stream read error");
    EXPECT_EQ(Contents(stream), "xx");

    // Up to the limit every read still succeeds.
    stream.LoadRangeFromFile(path, 0, 4999);
    EXPECT_EQ(stream.Size(), 4999);
}

// The fault lets 6 bytes through, so the file holds "012345" and the rest is reported as a write
// error.
TEST_F(FileRoutinesTest, AWriteThatFallsShortIsAStreamWriteErrorWithTheBytesSoFarKept) {
    platform::MemoryStream stream;
    stream.SetSize(10);
    std::copy_n("0123456789", 10, stream.Data());

    const std::string path = PathOf("out.asf");
    testsupport::faults::FailWriteAfter(path, 6);
    EXPECT_EQ(FailureText([&] { stream.SaveToFile(path); }), "Stream write error");
    EXPECT_EQ(ReadFile(path), "012345");

    const std::string full = PathOf("full.asf");
    // /dev/full opens through the link but refuses every write for lack of space, a short write
    // without any injected fault.
    fs::create_symlink("/dev/full", full);
    EXPECT_EQ(FailureText([&] { stream.SaveToFile(full); }), "Stream write error");
}

// Both the largest int64 and a negative size give the same out-of-memory text, and the 4 bytes
// held before are not what is reported.
TEST_F(FileRoutinesTest, AnImpossibleSizeIsOutOfMemory) {
    platform::MemoryStream stream;
    stream.SetSize(4);
    EXPECT_EQ(FailureText([&] { stream.SetSize(std::numeric_limits<std::int64_t>::max()); }),
              "Out of memory while expanding memory stream");
    EXPECT_EQ(FailureText([&] { stream.SetSize(-1); }),
              "Out of memory while expanding memory stream");
    // With a length of 2^62 on a 3-byte file the allocation failure is what is reported, not the
    // range running past the end.
    EXPECT_EQ(FailureText([&] { stream.LoadRangeFromFile(dir_.Write("a", "abc"), 0, 1LL << 62); }),
              "Out of memory while expanding memory stream");
}

}  // namespace
