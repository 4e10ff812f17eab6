#pragma once

// The commands that act on a row of the list, through a CommandHost (the main window):
//
//   convert::Playback playback;                  // one per window: Stop cancels its plays
//   playback.PlayStream(streamCatalogue, host);  // extract, convert, wait, play
//   playback.StopSound();
//   convert::ConvertStream(streamCatalogue, host);  // extract, convert, say where it went
//   convert::BatchConversion batch(settings);       // many rows into a folder (BatchConversion.h)

#include <cstdint>

#include "catalogue/StreamCatalogue.h"
#include "convert/CommandHost.h"

namespace convert {

// The play and Stop commands of one window: a Stop cancels the plays of this object that wait
// for their converters.
class Playback {
  public:
    // Repeat Loop: a stream whose header names a loop (as the converter checks it) then plays
    // as a game plays it, the part before the loop end once and then the loop over and over,
    // until the sound is stopped or replaced; other streams play once. Off at first.
    void SetRepeatLoop(bool repeat) { repeatLoop_ = repeat; }
    bool RepeatLoop() const { return repeatLoop_; }

    // Plays the selected stream: stop the sound, extract to temp.asf in the temporary folder (see
    // WorkingFolders.h), delete temp.wav there, start the converter, wait for its output (handling
    // window events meanwhile, so other commands may run nested), play it. Does nothing at all
    // when no row is selected. Extraction failures arrive as platform::Error, and so do a folder
    // that cannot be created and another player working in the same folder; a missing converter
    // is reported through host.
    //
    // When no sound results, the status bar says why until the next command, naming the row and
    // the reason: the converter's (ConverterFailure: it could not start, failed, crashed or wrote
    // nothing), a converter that did not finish within the wait (it is then ended), no sound
    // device, or a WAV file the sound system cannot play; the play request still goes out (for
    // the alert sound) except without a device. The exact texts are in CommandsTest. A Stop
    // command run during the wait cancels
    // the play: the wait ends, the converter is ended, and nothing sounds or is said. Once the file
    // plays, host.ShowPlaying gets the row.
    //
    // With Repeat Loop, the loop comes from the header of the extracted stream, and the file
    // plays looped when the loop lies within its samples. Loop points that the converter would
    // ignore leave the stream playing once, and the status bar says
    // "<row>" plays once: loop points ignored: <reason>, in the converter's words.
    void PlayStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host);

    // The Stop command: stops the sound that this program is playing, if any, and cancels every
    // play of this object that waits for its converter.
    void StopSound();

  private:
    // Counts the Stop commands, so that a play that waits can tell whether one ran meanwhile.
    std::uint64_t stopCommands_ = 0;
    bool repeatLoop_ = false;
};

// Converts the selected stream into "<row text>.wav" in the output folder (beside the program
// where it may write there; a row of a folder's file, "sub/music.big1.asf", under the same
// subfolders, made as needed, never through a symbolic link): extracts it to toconvert.asf in the
// temporary folder, starts the converter and waits for it to end (handling window events, with the
// busy pointer). Then says where the file was saved when the converter succeeded and the file is
// there; otherwise reports the row and the reason (as for PlayStream) in a failure box. Does not
// stop the sound. Does nothing at all when no row is selected; failures before the converter
// starts as for PlayStream.
void ConvertStream(const catalogue::StreamCatalogue& catalogue, CommandHost& host);

}  // namespace convert
