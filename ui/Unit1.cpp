/*
 * Builds the main window's controls in code and wires each button, list event, timer tick and file
 * drop to a handler that hands the work to a catalogue or convert command. Each command call gets
 * a short-lived host object through which it reads the selection, shows messages and notices, and
 * reports that a sound started. The file-level streamCatalogue feeds both the commands and the
 * list's row names. Play progress is kept in playingRow_ and Timer1: ShowPlaying sets the row and
 * starts the timer, and each tick refreshes the second panel or, once nothing plays, stops and
 * clears it.
 */
#include "ui/Unit1.h"

#include "catalogue/OpenFile.h"
#include "catalogue/RowName.h"
#include "convert/Commands.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxFlags.h"
#include "platform/gui/Application.h"
#include "platform/system/Sound.h"
#include "ui/HelpSupport.h"
#include "ui/MainWindowScanHost.h"
#include "ui/PlayPosition.h"

namespace ui {

// The constructor does not set this; the destructor resets it only while it still points at the
// window being destroyed.
TForm1* Form1 = nullptr;
catalogue::StreamCatalogue streamCatalogue;

namespace {

constexpr char kEnter = 13;
// How often the play position is brought up to date: a few times a second.
constexpr int kPlayPositionIntervalMs = 250;

// What the play and convert commands work on: the selected row of the list.
class MainWindowCommandHost : public convert::CommandHost {
  public:
    // Keeps a reference to the form, so each handler builds one on the stack and drops it when its
    // command returns.
    explicit MainWindowCommandHost(TForm1& form) : form_(form) {}

    std::int32_t SelectedIndex() override { return form_.ListBox1->ItemIndex(); }
    std::string RowText(std::int32_t index) override { return form_.ListBox1->Item(index); }
    void ShowMessage(const std::string& text, const std::string& caption, int flags) override {
        platform::Application().MessageBox(text, caption, flags);
    }
    // Unlike ShowMessage, the caption here is always the application title and the icon always the
    // stop icon.
    void ShowFailure(const std::string& text) override {
        platform::TApplication& application = platform::Application();
        application.MessageBox(text, application.Title(), platform::kMbIconStop);
    }
    void ShowStatusNotice(const std::string& text) override { form_.StatusBar1->ShowNotice(text); }
    void BeginBusy() override { platform::Application().BeginBusyCursor(); }
    void EndBusy() override { platform::Application().EndBusyCursor(); }
    void ProcessMessages() override { platform::Application().ProcessMessages(); }
    void ShowPlaying(const std::string& row) override { form_.ShowPlaying(row); }

  private:
    TForm1& form_;
};

template <class Control>
Control* Make(TForm1* form, const char* name, int left, int top, int width, int height) {
    auto* control = new Control(form);
    control->setObjectName(QString::fromLatin1(name));
    platform::PlaceControl(*control, left, top, width, height);
    return control;
}

// Buttons share one column, x 184 and 121 by 25 pixels; only top differs, e.g. Play at 40 and Stop
// at 72.
platform::TButton* MakeButton(TForm1* form, const char* name, int top, const char* caption) {
    auto* button = Make<platform::TButton>(form, name, 184, top, 121, 25);
    button->SetCaption(caption);
    return button;
}

}  // namespace

TForm1::TForm1() {
    setObjectName(QStringLiteral("Form1"));
    SetCaption("Kestrin ASF Player");
    SetClientSize(314, 210);
    PlaceOnScreen(553, 90);

    // Created in their declaration order, which is also the order in which Qt stacks them.
    ProgressBar1 = Make<platform::TProgressBar>(this, "ProgressBar1", 8, 176, 297, 9);
    Button1 = MakeButton(this, "Button1", 8, "Open File");
    ListBox1 = Make<platform::TListBox>(this, "ListBox1", 8, 8, 169, 161);
    ListBox1->SetItemHeight(13);
    // Row i stands for entry i of the catalogue and is named by the scan's rule.
    ListBox1->SetRowText([](std::int32_t index) {
        // Called when a row's text is wanted, this reads streamCatalogue at that moment, so names
        // follow the container that is open then.
        return catalogue::RowName(platform::ExtractFileName(streamCatalogue.ContainerPath), index);
    });
    StatusBar1 = Make<platform::TStatusBar>(this, "StatusBar1", 0, 188, 314, 22);
    OpenDialog1 = std::make_unique<platform::TOpenDialog>(this);
    Button2 = MakeButton(this, "Button2", 72, "Stop");
    Button3 = MakeButton(this, "Button3", 40, "Play");
    Button5 = MakeButton(this, "Button5", 104, "Convert to Wav");
    Button4 = MakeButton(this, "Button4", 136, "Help / Support ");
    Timer1 = new platform::TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(kPlayPositionIntervalMs);

    // "Stop" comes before "Play" although "Play" is drawn above it.
    setTabOrder(Button1, ListBox1);
    setTabOrder(ListBox1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button5);
    setTabOrder(Button5, Button4);
    Button1->setFocus();

    Button1->onClick = [this] { Button1Click(); };
    Button2->onClick = [this] { Button2Click(); };
    ListBox1->onDblClick = [this] { ListBox1DblClick(); };
    Button3->onClick = [this] { Button3Click(); };
    Button5->onClick = [this] { Button5Click(); };
    ListBox1->onKeyPress = [this](char& key) { ListBox1KeyPress(key); };
    Button4->onClick = [this] { Button4Click(); };
    Timer1->onTimer = [this] { Timer1Timer(); };
    onDropFiles = [this](const std::vector<std::string>& paths) { FormDropFiles(paths); };
    // As Open File does nothing during a scan, the window takes no file then.
    canDropFiles = [] { return !catalogue::ScanRunning(); };
}

TForm1::~TForm1() {
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

// A command's notice in the status bar lasts until the next command starts.
void TForm1::Button1Click() {
    StatusBar1->ClearNotice();
    MainWindowScanHost host(*this);
    catalogue::OpenFile(streamCatalogue, host);
}

void TForm1::Button2Click() {
    StatusBar1->ClearNotice();
    convert::StopSound();
    // Ticking at once, not after up to 250 ms, lets the panel clear straight away when the stopped
    // sound reports no position.
    Timer1Timer();
}

void TForm1::ListBox1DblClick() {
    // With no row selected nothing happens, and an earlier notice stays in the status bar.
    if (ListBox1->ItemIndex() >= 0) {
        StatusBar1->ClearNotice();
        MainWindowCommandHost host(*this);
        convert::PlayStream(streamCatalogue, host);
        // The old sound stopped; a new one may play.
        Timer1Timer();
    }
}

void TForm1::Button3Click() {
    ListBox1DblClick();
}

void TForm1::Button5Click() {
    if (ListBox1->ItemIndex() >= 0) {
        StatusBar1->ClearNotice();
        MainWindowCommandHost host(*this);
        convert::ConvertStream(streamCatalogue, host);
    }
}

void TForm1::ListBox1KeyPress(char& key) {
    // Enter acts exactly like a double-click, including the check for a selected row.
    if (key == kEnter) {
        ListBox1DblClick();
    }
}

void TForm1::Button4Click() {
    StatusBar1->ClearNotice();
    ShowHelpSupport();
}

void TForm1::Timer1Timer() {
    const std::optional<platform::SoundPosition> position = platform::CurrentSoundPosition();
    // A missing position or an empty row both end the display: the timer stops, the row is
    // forgotten and the panel blanked, so only a new ShowPlaying restarts it.
    if (!position || playingRow_.empty()) {
        Timer1->SetEnabled(false);
        playingRow_.clear();
        StatusBar1->SetSecondPanelText("");
        return;
    }
    // E.g. row "music.dat1.asf", 61000 ms played of 125000 ms, not looping: "Playing
    // music.dat1.asf  1:01 / 2:05".
    StatusBar1->SetSecondPanelText(PlayingText(playingRow_, *position));
}

void TForm1::FormDropFiles(const std::vector<std::string>& paths) {
    // Repeats the canDropFiles test, so a drop that still arrives during a scan is ignored without
    // a notice.
    if (catalogue::ScanRunning()) {
        return;
    }
    StatusBar1->ClearNotice();
    // An empty list of paths also lands here, as "0 files were dropped".
    if (paths.size() != 1) {
        StatusBar1->ShowNotice("Drop one file at a time: " + std::to_string(paths.size()) +
                               " files were dropped");
        return;
    }
    OpenContainer(paths.front());
}

void TForm1::OpenContainer(const std::string& path) {
    MainWindowScanHost host(*this);
    catalogue::OpenContainer(streamCatalogue, host, path);
}

void TForm1::ShowPlaying(const std::string& row) {
    // The row must be set before the tick: Timer1Timer takes an empty row to mean nothing plays
    // and would turn the timer straight back off.
    playingRow_ = row;
    Timer1->SetEnabled(true);
    Timer1Timer();
}

}  // namespace ui
