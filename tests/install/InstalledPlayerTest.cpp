// The player as a user meets it after an install: installed into a scratch prefix that is then
// made read-only, started through its launcher with a file to open, and driven from inside by
// the player driver plugin under the offscreen platform. Play and Convert to Wav must work and
// write into the user's own folders (a home, cache and music folder of the test's own), with
// the converter run from the prefix.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/sx/ConverterProcess.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

namespace fs = std::filesystem;

// Runs a program to its end (within the runner's generous deadline).
struct Finished {
    int exitCode = -1;
    std::string errors;
};

Finished RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory) {
    testsupport::ConverterProcess process({program, arguments, directory});
    Finished finished;
    if (process.Wait()) {
        finished.exitCode = process.ExitCode();
    }
    finished.errors = process.Errors() + process.Output();
    return finished;
}

// Every entry under root with its kind and size, by path relative to root.
std::map<std::string, std::string> Listing(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto status = entry.symlink_status();
        entries[fs::relative(entry.path(), root).string()] =
            fs::is_regular_file(status) ? std::to_string(entry.file_size())
            : fs::is_symlink(status)    ? "-> " + fs::read_symlink(entry.path()).string()
                                        : "folder";
    }
    return entries;
}

void SetWritable(const std::string& root, bool writable) {
    const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
    const auto bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_symlink()) {
            fs::permissions(entry.path(), bits, options);
        }
    }
    fs::permissions(root, bits, options);
}

// Root writes into any folder whatever its permissions; only a read-only mount stops it. The
// test gives the player one in a private mount namespace, where this machine allows that.
const char* const kReadOnlyMountThenRun = "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"";

class InstalledPlayerTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (fs::exists(prefix_)) {
            SetWritable(prefix_, true);
        }
    }

    // The samples in a WAV file against what the encoder says must come out.
    void ExpectDecodedStream(const std::string& wavPath) const {
        const std::string bytes = testsupport::ReadFile(wavPath);
        const testsupport::ParsedWav wav =
            testsupport::ParseWav(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(wav.valid) << wavPath;
        EXPECT_EQ(wav.sampleRate, stream_.sampleRate);
        EXPECT_EQ(wav.samples, testsupport::ToWavOrder(stream_.expected, recipe_.channels));
    }

    testsupport::ScratchDirectory scratch_;
    std::string prefix_ = scratch_ / "prefix/";
    testsupport::StreamRecipe recipe_ = [] {
        testsupport::StreamRecipe recipe;
        recipe.kind = testsupport::StreamKind::AdpcmR2;
        recipe.channels = 2;
        recipe.blockCounts = {28, 28, 14};
        return recipe;
    }();
    testsupport::EncodedStream stream_ = testsupport::EncodeStream(recipe_);
};

TEST_F(InstalledPlayerTest, PlaysAndConvertsIntoTheUsersFoldersOutOfAReadOnlyPrefix) {
    const bool root = ::geteuid() == 0;
    const std::string cwd = scratch_ / "cwd/";
    fs::create_directories(cwd);
    if (root) {
        const Finished probe = RunToEnd("/usr/bin/unshare",
                                        {"--mount", "--propagation", "private", "--", "/bin/sh",
                                         "-c", kReadOnlyMountThenRun, cwd, "/bin/true"},
                                        cwd);
        if (probe.exitCode != 0) {
            GTEST_SKIP() << "running as root, who writes into any folder, on a machine that "
                            "gives no private read-only mount to stop that: "
                         << probe.errors;
        }
    }

    const Finished install =
        RunToEnd(KESTRIN_CMAKE_COMMAND, {"--install", KESTRIN_BUILD_DIR, "--prefix", prefix_}, cwd);
    ASSERT_EQ(install.exitCode, 0) << install.errors;
    SetWritable(prefix_, false);
    const auto prefixBefore = Listing(prefix_);

    const std::string lead(333, 'x');
    const std::string bytes(stream_.bytes.begin(), stream_.bytes.end());
    const std::string container = scratch_.Write("music.big", lead + bytes + lead);
    const std::string home = scratch_ / "home/";
    const std::string cache = scratch_ / "cache/";
    const std::string music = home + "Music/";
    fs::create_directories(home + ".config");
    testsupport::WriteFile(home + ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    fs::create_directories(scratch_ / "runtime");
    fs::permissions(scratch_ / "runtime", fs::perms::owner_all);
    const std::string report = scratch_ / "driver-report.txt";
    const std::map<std::string, std::string> environment = {
        {"HOME", home},
        {"XDG_CACHE_HOME", cache},
        {"XDG_CONFIG_HOME", home + ".config"},
        {"XDG_RUNTIME_DIR", scratch_ / "runtime"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QT_QPA_GENERIC_PLUGINS", "kestrin-player-driver"},
        {"QT_PLUGIN_PATH", KESTRIN_DRIVER_PLUGIN_PATH},
        {"KESTRIN_DRIVER_REPORT", report},
        {"SDL_AUDIODRIVER", "dummy"},
    };
    for (const auto& [name, value] : environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    const std::string launcher = prefix_ + "bin/kestrin";
    const Finished player =
        root ? RunToEnd("/usr/bin/unshare",
                        {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                         kReadOnlyMountThenRun, prefix_, launcher, container},
                        cwd)
             : RunToEnd(launcher, {container}, cwd);

    EXPECT_EQ(player.exitCode, 0) << player.errors;
    const std::string output = music + "Kestrin/music.big1.asf.wav";
    EXPECT_EQ(testsupport::Lines(testsupport::ReadFile(report)),
              (std::vector<std::string>{"message Information|Founded *.asf: 1", "step played",
                                        "message Information|File was saved to: " + output,
                                        "step converted", "step closed"}));
    EXPECT_EQ(testsupport::ReadFile(cache + "kestrin/temp.asf"), bytes);
    EXPECT_EQ(testsupport::ReadFile(cache + "kestrin/toconvert.asf"), bytes);
    ExpectDecodedStream(cache + "kestrin/temp.wav");
    // The converter of Convert to Wav may still be at work when the player has ended; its
    // output appears under its name only when complete.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::Exists(output); }));
    ExpectDecodedStream(output);

    EXPECT_EQ(Listing(prefix_), prefixBefore);
    EXPECT_TRUE(fs::is_empty(cwd));
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("temp.") || name == "toconvert.asf" || name.ends_with(".wav")) {
            written.insert(entry.path().string());
        }
    }
    EXPECT_EQ(written,
              (std::set<std::string>{cache + "kestrin/temp.asf", cache + "kestrin/temp.wav",
                                     cache + "kestrin/toconvert.asf", output}));
}

}  // namespace
