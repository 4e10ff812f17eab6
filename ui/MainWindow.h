#pragma once

// The player's main window, TForm1 (its one instance Form1), with the designed names for every
// control and handler; the help window is in HelpSupport.h. The program's entry makes it and
// runs the event loop:
//
//   platform::TApplication& application = platform::Application();
//   application.CreateForm(ui::Form1);
//   application.Post([] { ui::Form1->OpenContainer("/games/music.big"); });  // kestrin FILE
//   application.Run();

#include <memory>
#include <string>
#include <vector>

#include "catalogue/StreamCatalogue.h"
#include "convert/Commands.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/OpenDialog.h"
#include "platform/gui/PopupMenu.h"
#include "platform/gui/SelectFolderDialog.h"
#include "platform/gui/Timer.h"
#include "ui/StreamDescriptions.h"

namespace ui {

class FolderConversion;

// The main window: the stream list, the command buttons, the progress bar and the status bar.
// Each handler routes one user action to its command; the commands show their results in these
// controls. Every control carries its own name as its object name. Beside the designed
// controls: the list's popup menu, which also converts many rows into a folder chosen with
// RzSelectFolderDialog1 (driven by Timer2, with a progress dialog) and describes a row's stream;
// the rows' tooltips, which describe them too; the status bar's second panel, which tells which
// row plays and how far it has got (kept up to date by Timer1); a file dropped onto the window,
// which is opened as Open File does; and Open Folder in the list's menu, which lists the streams
// of every file in a folder tree chosen with RzSelectFolderDialog2 (or dropped, or named on the
// command line).
class TForm1 : public platform::TForm {
  public:
    TForm1();
    ~TForm1() override;

    platform::TProgressBar* ProgressBar1;
    platform::TButton* Button1;
    platform::TListBox* ListBox1;
    platform::TStatusBar* StatusBar1;
    std::unique_ptr<platform::TOpenDialog> OpenDialog1;
    std::unique_ptr<platform::TSelectFolderDialog> RzSelectFolderDialog1;
    std::unique_ptr<platform::TSelectFolderDialog> RzSelectFolderDialog2;
    platform::TButton* Button2;
    platform::TButton* Button3;
    platform::TButton* Button5;
    platform::TButton* Button4;
    platform::TTimer* Timer1;
    platform::TPopupMenu* PopupMenu1;
    platform::TMenuItem* Play1;
    platform::TMenuItem* RepeatLoop1;
    platform::TMenuItem* ConverttoWav1;
    platform::TMenuItem* OpenFolder1;
    platform::TMenuItem* ConvertSelectedtoFolder1;
    platform::TMenuItem* ConvertAlltoFolder1;
    platform::TMenuItem* ExportOptions1;
    platform::TMenuItem* StreamDetails1;
    platform::TTimer* Timer2;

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

    // The popup menu of the list: its entries are enabled where they make sense.
    void PopupMenu1Popup();
    // Play and Convert to Wav, as the buttons.
    void Play1Click();
    void ConverttoWav1Click();
    // "Open Folder…": choose a folder and list the streams of every file in it and below it.
    void OpenFolder1Click();
    // The selected rows, or all rows, converted into a folder that the user chooses; the
    // window goes on meanwhile, and says at the end what became of them.
    void ConvertSelectedtoFolder1Click();
    void ConvertAlltoFolder1Click();
    // Repeat Loop, checked or not: whether Play repeats a stream's loop (see
    // convert::Playback::SetRepeatLoop), kept in the configuration folder for the next run.
    void RepeatLoop1Click();
    // The format and loop handling of the conversions into a folder, chosen in a dialog and
    // kept in the configuration folder; Convert to Wav and Play stay one pass of WAV.
    void ExportOptions1Click();
    // What the current row's stream is: codec, channels, rate, length, loop, size and start.
    void StreamDetails1Click();
    // One step of a conversion into a folder; at its end, the summary.
    void Timer2Timer();
    // True while streams are converted into a folder.
    bool FolderConversionRunning() const { return folderConversion_ != nullptr; }

    // While a row's sound plays: "Playing <row>  m:ss / m:ss" in the status bar's second panel,
    // with " ⟲" after it while the sound repeats its loop; it goes when the sound has ended or
    // stopped.
    void Timer1Timer();
    // A file dropped onto the window is scanned as Open File scans a chosen one, a folder as Open
    // Folder scans a chosen one. A drop while a scan runs is ignored, as Open File is then; several
    // files at once are refused with a notice in the status bar, and the drop is reported to their
    // source as not taken.
    void FormDropFiles(const std::vector<std::string>& paths);

    // Scans the file at path as "Open File" does once a file is chosen, or the folder at path as
    // "Open Folder…" does: the program's command line names it, or it was dropped. A path that
    // names nothing is reported.
    void OpenContainer(const std::string& path);
    // Lists the streams of the folder tree at path, as "Open Folder…" does once it is chosen.
    void OpenFolder(const std::string& path);

    // The play command's news that the sound of row has started.
    void ShowPlaying(const std::string& row);

  private:
    void ConvertToFolder(const std::vector<std::int32_t>& rows);
    // The tooltip of a row: the lines that describe its stream, or why they cannot be read.
    std::string RowHint(std::int32_t row);

    convert::Playback playback_;
    std::string playingRow_;
    StreamDescriptions descriptions_;
    std::unique_ptr<FolderConversion> folderConversion_;
};

// The main window, from its creation at start-up until the application destroys it.
extern TForm1* Form1;

// The streams of the open container or folder. Row i of Form1->ListBox1 describes entry i. A main
// window starts it empty and empties it when it goes.
extern catalogue::StreamCatalogue streamCatalogue;

}  // namespace ui
