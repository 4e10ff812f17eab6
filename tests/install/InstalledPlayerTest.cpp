// The player as a user meets it after an install, started through its launcher with a file to
// open and driven from inside by the player driver plugin under the offscreen platform: Play and
// Convert to Wav must work and write into the user's own folders (a home, cache and music folder
// of the test's own), with the converter run from the prefix, and nothing into the prefix. Once
// installed by `cmake --install` into a scratch prefix that is then made read-only, and once
// from the Debian package, installed by dpkg into a scratch root whose /usr this process may
// write to (as root may write to the real one), then removed.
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

// Everything under root but dpkg's own records (var/lib/dpkg/), by path relative to root.
std::map<std::string, std::string> ListingBesideDpkg(const std::string& root) {
    auto entries = Listing(root);
    std::erase_if(entries,
                  [](const auto& entry) { return entry.first.starts_with("var/lib/dpkg"); });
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

    // The user's folders and the driver's settings, in this process's environment, which the
    // player inherits.
    void SetUpTheUser() {
        fs::create_directories(cwd_);
        fs::create_directories(home_ + ".config");
        testsupport::WriteFile(home_ + ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
        fs::create_directories(scratch_ / "runtime");
        fs::permissions(scratch_ / "runtime", fs::perms::owner_all);
        const std::map<std::string, std::string> environment = {
            {"HOME", home_},
            {"XDG_CACHE_HOME", cache_},
            {"XDG_CONFIG_HOME", home_ + ".config"},
            {"XDG_RUNTIME_DIR", scratch_ / "runtime"},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_QPA_GENERIC_PLUGINS", "kestrin-player-driver"},
            {"QT_PLUGIN_PATH", KESTRIN_DRIVER_PLUGIN_PATH},
            {"KESTRIN_DRIVER_REPORT", report_},
            {"SDL_AUDIODRIVER", "dummy"},
        };
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

    // A container with the test's stream between other bytes.
    std::string WriteContainer() const {
        const std::string lead(333, 'x');
        return scratch_.Write("music.big", lead + Bytes() + lead);
    }

    std::string Bytes() const { return std::string(stream_.bytes.begin(), stream_.bytes.end()); }

    // What the driver saw, and the files that Play and Convert to Wav wrote: in the user's
    // folders, and nowhere else under the scratch folder (which holds the prefix).
    void ExpectPlayedAndConvertedInTheUsersFolders(const Finished& player) const {
        EXPECT_EQ(player.exitCode, 0) << player.errors;
        const std::string output = music_ + "Kestrin/music.big1.asf.wav";
        EXPECT_EQ(testsupport::Lines(testsupport::ReadFile(report_)),
                  (std::vector<std::string>{"message Information|Founded *.asf: 1", "step played",
                                            "message Information|File was saved to: " + output,
                                            "step converted", "step closed"}));
        EXPECT_EQ(testsupport::ReadFile(cache_ + "kestrin/temp.asf"), Bytes());
        EXPECT_EQ(testsupport::ReadFile(cache_ + "kestrin/toconvert.asf"), Bytes());
        ExpectDecodedStream(cache_ + "kestrin/temp.wav");
        // The converter of Convert to Wav may still be at work when the player has ended; its
        // output appears under its name only when complete.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::Exists(output); }));
        ExpectDecodedStream(output);

        EXPECT_TRUE(fs::is_empty(cwd_));
        std::set<std::string> written;
        for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("temp.") || name == "toconvert.asf" || name.ends_with(".wav")) {
                written.insert(entry.path().string());
            }
        }
        EXPECT_EQ(written,
                  (std::set<std::string>{cache_ + "kestrin/temp.asf", cache_ + "kestrin/temp.wav",
                                         cache_ + "kestrin/toconvert.asf", output}));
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
    const std::string cwd_ = scratch_ / "cwd/";
    const std::string home_ = scratch_ / "home/";
    const std::string cache_ = scratch_ / "cache/";
    const std::string music_ = home_ + "Music/";
    const std::string report_ = scratch_ / "driver-report.txt";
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
    SetUpTheUser();
    if (root) {
        const Finished probe = RunToEnd("/usr/bin/unshare",
                                        {"--mount", "--propagation", "private", "--", "/bin/sh",
                                         "-c", kReadOnlyMountThenRun, cwd_, "/bin/true"},
                                        cwd_);
        if (probe.exitCode != 0) {
            GTEST_SKIP() << "running as root, who writes into any folder, on a machine that "
                            "gives no private read-only mount to stop that: "
                         << probe.errors;
        }
    }

    const Finished install = RunToEnd(KESTRIN_CMAKE_COMMAND,
                                      {"--install", KESTRIN_BUILD_DIR, "--prefix", prefix_}, cwd_);
    ASSERT_EQ(install.exitCode, 0) << install.errors;
    SetWritable(prefix_, false);
    const auto prefixBefore = Listing(prefix_);

    const std::string container = WriteContainer();
    const std::string launcher = prefix_ + "bin/kestrin";
    const Finished player =
        root ? RunToEnd("/usr/bin/unshare",
                        {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                         kReadOnlyMountThenRun, prefix_, launcher, container},
                        cwd_)
             : RunToEnd(launcher, {container}, cwd_);

    ExpectPlayedAndConvertedInTheUsersFolders(player);
    EXPECT_EQ(Listing(prefix_), prefixBefore);
}

TEST_F(InstalledPlayerTest,
       ThePackageRunByTheOwnerOfItsFolderWritesNothingThereAndItsRemovalLeavesNothing) {
    // The test's process owns the scratch root, as root owns the real one: /usr/lib/kestrin/
    // takes files from it, and the player must leave it alone all the same.
    const bool root = ::geteuid() == 0;
    SetUpTheUser();
    const std::string packages = scratch_ / "package/";
    const Finished cpack = RunToEnd(
        KESTRIN_CPACK_COMMAND,
        {"--config", KESTRIN_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", packages}, cwd_);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.errors;
    std::string deb;
    for (const auto& entry : fs::directory_iterator(packages)) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path().string();
        }
    }
    ASSERT_FALSE(deb.empty()) << cpack.errors;

    // A system of dpkg's own that holds nothing but its records: the libraries that the package
    // depends on are not in it (hence --force-depends), and the player takes them from this
    // machine's.
    const std::string system = scratch_ / "system/";
    for (const char* folder :
         {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"}) {
        fs::create_directories(system + folder);
    }
    testsupport::WriteFile(system + "var/lib/dpkg/status", "");
    const auto systemBefore = ListingBesideDpkg(system);
    std::vector<std::string> dpkg = {"--root=" + system, "--log=" + scratch_ / "dpkg.log"};
    if (!root) {
        dpkg.push_back("--force-not-root");
    }
    const auto runDpkg = [&](std::vector<std::string> action) {
        action.insert(action.begin(), dpkg.begin(), dpkg.end());
        return RunToEnd("/usr/bin/dpkg", action, cwd_);
    };
    const Finished install = runDpkg({"--force-depends", "--install", deb});
    if (!root && install.exitCode != 0) {
        GTEST_SKIP() << "dpkg does not install into a scratch folder for this user: "
                     << install.errors;
    }
    ASSERT_EQ(install.exitCode, 0) << install.errors;
    const std::string usr = system + "usr/";
    ASSERT_TRUE(fs::is_symlink(usr + "bin/kestrin"));
    const auto usrBefore = Listing(usr);

    const Finished player = RunToEnd(usr + "bin/kestrin", {WriteContainer()}, cwd_);

    ExpectPlayedAndConvertedInTheUsersFolders(player);
    EXPECT_EQ(Listing(usr), usrBefore);

    // What apt-get remove does.
    const Finished removal = runDpkg({"--remove", "kestrin"});
    ASSERT_EQ(removal.exitCode, 0) << removal.errors;
    EXPECT_FALSE(fs::exists(usr + "lib/kestrin"));
    EXPECT_EQ(ListingBesideDpkg(system), systemBefore);
}

}  // namespace
