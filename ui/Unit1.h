#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/StreamCatalogue.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/OpenDialog.h"
#include "platform/gui/Timer.h"

namespace ui {

// The main window: the stream list, the command buttons, the progress bar and the status bar.
// Each handler routes one user action to its command; the commands show their results in these
// controls. Every control carries its own name as its object name. Beside the designed
// controls: the status bar's second panel, which tells which row plays and how far it has got
// (kept up to date by Timer1), and a file dropped onto the window is opened as Open File does.
class TForm1 : public platform::TForm {
  public:
    TForm1();
    ~TForm1() override;

    platform::TProgressBar* ProgressBar1;
    platform::TButton* Button1;
    platform::TListBox* ListBox1;
    platform::TStatusBar* StatusBar1;
    std::unique_ptr<platform::TOpenDialog> OpenDialog1;
    platform::TButton* Button2;
    platform::TButton* Button3;
    platform::TButton* Button5;
    platform::TButton* Button4;
    platform::TTimer* Timer1;

    // "Open File": choose a container and scan it.
    void Button1Click();
    // "Stop": stop the sound.
    void Button2Click();
    // A double-click in the list, "Play", and Enter in the list play the selected stream.
    void ListBox1DblClick();
    void Button3Click();
    // "Convert to Wav": convert the selected stream into a WAV file beside the program.
    void Button5Click();
    void ListBox1KeyPress(char& key);
    // "Help / Support ": the help window, modally.
    void Button4Click();

    // While a row's sound plays: "Playing <row>  m:ss / m:ss" in the status bar's second panel;
    // it goes when the sound has ended or stopped.
    void Timer1Timer();
    // A file dropped onto the window is scanned as Open File scans a chosen one. A drop while a
    // scan runs is ignored, as Open File is then; several files at once are refused with a
    // notice in the status bar.
    void FormDropFiles(const std::vector<std::string>& paths);

    // Scans the file at path as "Open File" does once a file is chosen: the program's command
    // line names it. A path that names no file is reported.
    void OpenContainer(const std::string& path);

    // The play command's news that the sound of row has started.
    void ShowPlaying(const std::string& row);

  private:
    std::string playingRow_;
};

// The main window, from its creation at start-up until the application destroys it.
extern TForm1* Form1;

// The streams of the open container. Row i of Form1->ListBox1 describes entry i.
extern catalogue::StreamCatalogue streamCatalogue;

}  // namespace ui
