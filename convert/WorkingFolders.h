#pragma once

#include <string>

#include "platform/system/FolderLock.h"

namespace convert {

// Where the play and convert commands find the converter and put their files; each folder
// ends in '/'.
struct WorkingFolders {
    std::string converter;  // where sx.exe lies: always the program folder
    std::string temporary;  // temp.asf, temp.wav and toconvert.asf
    std::string output;     // the converted WAV files
};

// The folder rule, the one place that decides it. A player run from its build folder or
// unpacked into a folder of its own keeps everything in its program folder, as it always has,
// as long as that folder takes new files. An installed player (its program folder is
// <prefix>/lib/kestrin/ with <prefix>/bin/kestrin a link to it, as an install lays it out),
// whoever runs it and whether or not the prefix is writable, and a player whose folder takes no
// new files, put the temporary files into the user's cache folder, $XDG_CACHE_HOME/kestrin/
// (by default ~/.cache/kestrin/), and the converted WAV files into Kestrin/ in the user's music
// folder, or in the home folder when there is none. Worked out afresh on every call; creates
// nothing. Throws as platform::ProgramDirectory does.
WorkingFolders ChooseWorkingFolders();

// Create the folder and any missing folder above it; throw platform::FolderCreateError when
// they cannot. The temporary folder is private to the user, as the desktop's rules ask of the
// cache; the output folder gets the usual permissions, less the umask.
void MakeTemporaryFolder(const WorkingFolders& folders);
void MakeOutputFolder(const WorkingFolders& folders);

// Keeps every other player out of the temporary folder while a command works there, so that two
// players of one user never write, delete or play each other's temporary files; commands of
// the same player, run from the event pass of another one, share the claim. When another
// player works there, the constructor throws platform::FileCreateError for targetPath with
// "Device or resource busy", the text with which a temporary file that a converter still holds
// is refused.
class TemporaryFolderClaim {
  public:
    TemporaryFolderClaim(const WorkingFolders& folders, const std::string& targetPath);

  private:
    platform::FolderLock lock_;
};

}  // namespace convert
