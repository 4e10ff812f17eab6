#pragma once

#include <cstdint>

#include "catalogue/StreamCatalogue.h"
#include "convert/CommandHost.h"

namespace convert {

// The play and Stop commands of one window: a Stop cancels the plays of this object that wait
// for their converters.
class Playback {
  public:
    // Plays the selected stream: stop the sound, extract to temp.asf in the temporary folder (see
    // WorkingFolders.h), delete temp.wav there, start the converter, wait for its output (handling
    // window events meanwhile, so other commands may run nested), play it. Does nothing at all
    // when no row is selected. Extraction failures arrive as platform::Error, and so do a folder
    // that cannot be created and another player working in the same folder; a missing converter
    // is reported through host.
    //
    // When no sound results, the status bar says why until the next command, as
    // Cannot play "<row>": <reason>, with the reason from ConverterFailure (the converter could
    // not start, failed, crashed or wrote nothing), "sx.exe did not finish within 10 seconds"
    // (the converter is then ended), "no sound device: <the sound system's reason>" or
    // "temp.wav cannot be played: <the sound system's reason>"; the play request still goes out
    // (for the alert sound) except without a device. A Stop command run during the wait cancels
    // the play: the wait ends, the converter is ended, and nothing sounds or is said. Once the file
    // plays, host.ShowPlaying gets the row.
    void PlayStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host);

    // The Stop command: stops the sound that this program is playing, if any, and cancels every
    // play of this object that waits for its converter.
    void StopSound();

  private:
    // Counts the Stop commands, so that a play that waits can tell whether one ran meanwhile.
    std::uint64_t stopCommands_ = 0;
};

// Converts the selected stream into "<row text>.wav" in the output folder (beside the program
// where it may write there; a row of a folder's file, "sub/music.big1.asf", under the same
// subfolders, made as needed, never through a symbolic link): extracts it to toconvert.asf in the
// temporary folder, starts the converter and waits for it to end (handling window events, with the
// busy pointer). Then says "File was saved to: <path>" when the converter succeeded and the file is
// there; otherwise reports Cannot convert "<row>": <reason> (reasons as for PlayStream) in a
// failure box. Does not stop the sound. Does nothing at all when no row is selected; failures
// before the converter starts as for PlayStream.
void ConvertStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host);

}  // namespace convert
