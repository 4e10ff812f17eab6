#pragma once

#include "catalogue/StreamCatalogue.h"
#include "convert/CommandHost.h"

namespace convert {

// Plays the selected stream: stop the sound, extract to temp.asf in the temporary folder (see
// WorkingFolders.h), delete temp.wav there, start the converter, wait for its output (handling
// window events meanwhile, so other commands may run nested), play it. Does nothing at all
// when no row is selected. Extraction failures arrive as platform::Error, and so do a folder
// that cannot be created and another player working in the same folder; a missing converter
// is reported through host, one that cannot start ends the command silently.
void PlayStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host);

// Stops the sound that this program is playing, if any.
void StopSound();

// Converts the selected stream into "<row text>.wav" in the output folder (beside the program
// where it may write there) and says where, while the converter still works. Does not stop the
// sound or wait. Does nothing at all when no row is selected; failures as for PlayStream.
void ConvertStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host);

}  // namespace convert
