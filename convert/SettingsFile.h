#pragma once

// The player's small settings files in the user's configuration folder: one "key=value" a
// line, lines that begin with '#' saying what the file is.
//
//     for (const auto& [key, value] : ReadSettings(SettingsPath("play-options"))) { ... }
//     WriteSettings(SettingsPath("play-options"), "What it is.", {{"repeat-loop", "on"}});

#include <string>
#include <utility>
#include <vector>

namespace convert {

using Settings = std::vector<std::pair<std::string, std::string>>;

// kestrin/<name> in the user's configuration folder.
std::string SettingsPath(const std::string& name);

// The "key=value" lines of the file at path, in their order; lines without '=' and comments
// are left out, and a line end of CR LF counts as one. Nothing, never an error, when the file
// is missing, unreadable, not a regular file (a named pipe is never waited for) or too large to
// be one of ours, so that a damaged or absent file never stops the program.
Settings ReadSettings(const std::string& path);

// Keeps settings at path, after a first line "# <comment>": creates the folder when missing,
// and replaces the file only once the new one is complete. Throws the platform's errors
// (FolderCreateError, FileCreateError, StreamWriteError), with the older file kept.
void WriteSettings(const std::string& path, const std::string& comment, const Settings& settings);

}  // namespace convert
