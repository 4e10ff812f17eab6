/*
 * Finds, parses and writes the small key=value settings files under the user's configuration
 * folder. Reading refuses anything that is not a small regular file and turns any load failure
 * into an empty result. Writing builds the whole text in memory, saves it under a temporary name
 * for this process and then moves it over the target, deleting the temporary file if either step
 * throws.
 */
#include "convert/SettingsFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/Streams.h"
#include "platform/system/ThisProcess.h"
#include "platform/system/UserFolders.h"

namespace convert {

namespace {

// Far more than the few lines a settings file holds: anything larger is not ours.
constexpr std::int64_t kMostFileBytes = 64 * 1024;
// Only the user may enter the configuration folder when it has to be created.
constexpr unsigned kConfigFolderMode = 0700;

}  // namespace

std::string SettingsPath(const std::string& name) {
    return platform::UserConfigFolder() + "kestrin/" + name;
}

Settings ReadSettings(const std::string& path) {
    const std::optional<platform::FileVersion> version = platform::FileVersionOf(path);
    // Checked before loading, so a large file, or one that is not regular such as a pipe, is never
    // read at all.
    if (platform::KindOfFile(path) != platform::FileKind::Regular || !version ||
        version->size > kMostFileBytes) {
        return {};
    }
    platform::MemoryStream file;
    try {
        file.LoadFromFile(path);
    } catch (const platform::Error&) {
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(file.Data()),
                                static_cast<std::size_t>(file.Size()));
    Settings settings;
    for (std::size_t at = 0; at < text.size();) {
        // The last line may lack '\n': npos is clamped to the end, and at then passes the size,
        // which ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);  // a file edited where lines end in CR LF
        }
        const std::size_t equals = line.find('=');
        // A '#' line is skipped even when it holds '='; "a=b=c" gives key "a" and value "b=c", and
        // an empty line is dropped.
        if (line.starts_with('#') || equals == std::string_view::npos) {
            continue;
        }
        settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return settings;
}

void WriteSettings(const std::string& path, const std::string& comment, const Settings& settings) {
    std::string text = "# " + comment + "\n";
    for (const auto& [key, value] : settings) {
        text += key + "=" + value + "\n";
    }
    if (const std::string folder = platform::ExtractFilePath(path); !folder.empty()) {
        platform::ForceDirectories(folder, kConfigFolderMode);
    }
    // A name of this process's own beside the file, so that two players never write into one.
    const std::string part = path + "." + std::to_string(platform::ProcessId()) + ".part";
    platform::MemoryStream file;
    file.SetSize(static_cast<std::int64_t>(text.size()));
    std::copy(text.begin(), text.end(), file.Data());
    try {
        file.SaveToFile(part);
        platform::MoveIntoPlace(part, path);
    } catch (const platform::Error&) {
        platform::DeleteFile(part);
        throw;
    }
}

}  // namespace convert
