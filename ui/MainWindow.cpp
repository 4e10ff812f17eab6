#include "ui/MainWindow.h"

#include "catalogue/OpenFile.h"
#include "catalogue/OpenFolder.h"
#include "convert/BatchConversion.h"
#include "convert/Commands.h"
#include "convert/ConverterLaunch.h"
#include "convert/ExportOptions.h"
#include "convert/PlayOptions.h"
#include "convert/WorkingFolders.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxIcon.h"
#include "platform/gui/Application.h"
#include "platform/system/Sound.h"
#include "ui/ExportOptionsChoices.h"
#include "ui/FolderConversion.h"
#include "ui/HelpSupport.h"
#include "ui/MainWindowScanHost.h"
#include "ui/PlayPosition.h"

namespace ui {

TForm1* Form1 = nullptr;
catalogue::StreamCatalogue streamCatalogue;

namespace {

constexpr char kEnter = 13;
// How often the play position is brought up to date: a few times a second.
constexpr int kPlayPositionIntervalMs = 250;
// A conversion into a folder takes its next step whenever the window has no event waiting;
// each step waits briefly for a converter, so the window neither stalls nor spins.
constexpr int kFolderConversionIntervalMs = 0;

// The lines that describe a stream, as a box or a tooltip shows them: without the last line end.
std::string Shown(std::string lines) {
    if (!lines.empty() && lines.back() == '\n') {
        lines.pop_back();
    }
    return lines;
}

std::string RowNameOf(std::int32_t index) {
    return streamCatalogue.RowText(index);
}

// What the play and convert commands work on: the selected row of the list.
class MainWindowCommandHost : public convert::CommandHost {
  public:
    explicit MainWindowCommandHost(TForm1& form) : form_(form) {}

    std::int32_t SelectedIndex() override { return form_.ListBox1->ItemIndex(); }
    std::string RowText(std::int32_t index) override { return form_.ListBox1->Item(index); }
    void ShowMessage(const std::string& text, const std::string& caption,
                     platform::MessageBoxIcon icon) override {
        platform::Application().MessageBox(text, caption, icon);
    }
    void ShowFailure(const std::string& text) override {
        platform::TApplication& application = platform::Application();
        application.MessageBox(text, application.Title(), platform::MessageBoxIcon::Stop);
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

platform::TButton* MakeButton(TForm1* form, const char* name, int top, const char* caption) {
    auto* button = Make<platform::TButton>(form, name, 184, top, 121, 25);
    button->SetCaption(caption);
    return button;
}

}  // namespace

TForm1::TForm1() {
    // The window's list starts empty, and so does the catalogue that it shows.
    streamCatalogue.Reset("");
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
    ListBox1->SetRowText(RowNameOf);
    ListBox1->SetRowHint([this](std::int32_t index) { return RowHint(index); });
    // A list emptied for a new scan describes other streams, and so do rows that come after
    // the rows of a file that were taken back.
    connect(ListBox1->model(), &QAbstractItemModel::modelReset, this,
            [this] { descriptions_.Forget(); });
    connect(ListBox1->model(), &QAbstractItemModel::rowsRemoved, this,
            [this] { descriptions_.Forget(); });
    StatusBar1 = Make<platform::TStatusBar>(this, "StatusBar1", 0, 188, 314, 22);
    OpenDialog1 = std::make_unique<platform::TOpenDialog>(this);
    RzSelectFolderDialog1 = std::make_unique<platform::TSelectFolderDialog>(this);
    RzSelectFolderDialog1->SetCaption("Convert to Folder");
    RzSelectFolderDialog2 = std::make_unique<platform::TSelectFolderDialog>(this);
    RzSelectFolderDialog2->SetCaption("Open Folder");
    Button2 = MakeButton(this, "Button2", 72, "Stop");
    Button3 = MakeButton(this, "Button3", 40, "Play");
    Button5 = MakeButton(this, "Button5", 104, "Convert to Wav");
    Button4 = MakeButton(this, "Button4", 136, "Help / Support ");
    Timer1 = new platform::TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(kPlayPositionIntervalMs);
    PopupMenu1 = new platform::TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Play1 = PopupMenu1->AddItem("Play1", "Play");
    RepeatLoop1 = PopupMenu1->AddItem("RepeatLoop1", "Repeat Loop");
    RepeatLoop1->SetAutoCheck(true);
    ConverttoWav1 = PopupMenu1->AddItem("ConverttoWav1", "Convert to Wav");
    OpenFolder1 = PopupMenu1->AddItem("OpenFolder1", "Open Folder…");
    ConvertSelectedtoFolder1 =
        PopupMenu1->AddItem("ConvertSelectedtoFolder1", "Convert Selected to Folder…");
    ConvertAlltoFolder1 = PopupMenu1->AddItem("ConvertAlltoFolder1", "Convert All to Folder…");
    ExportOptions1 = PopupMenu1->AddItem("ExportOptions1", "Export Options…");
    StreamDetails1 = PopupMenu1->AddItem("StreamDetails1", "Stream Details…");
    ListBox1->SetPopupMenu(PopupMenu1);
    Timer2 = new platform::TTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->SetInterval(kFolderConversionIntervalMs);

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
    PopupMenu1->onPopup = [this] { PopupMenu1Popup(); };
    Play1->onClick = [this] { Play1Click(); };
    RepeatLoop1->onClick = [this] { RepeatLoop1Click(); };
    ConverttoWav1->onClick = [this] { ConverttoWav1Click(); };
    OpenFolder1->onClick = [this] { OpenFolder1Click(); };
    ConvertSelectedtoFolder1->onClick = [this] { ConvertSelectedtoFolder1Click(); };
    ConvertAlltoFolder1->onClick = [this] { ConvertAlltoFolder1Click(); };
    ExportOptions1->onClick = [this] { ExportOptions1Click(); };
    StreamDetails1->onClick = [this] { StreamDetails1Click(); };
    Timer2->onTimer = [this] { Timer2Timer(); };
    onDropFiles = [this](const std::vector<std::string>& paths) { FormDropFiles(paths); };
    // Several files at once are not taken; FormDropFiles says so.
    mostDroppedFiles = 1;
    // As Open File does nothing during a scan or a conversion into a folder, the window takes
    // no file then.
    canDropFiles = [this] { return !streamCatalogue.ScanRunning() && !FolderConversionRunning(); };

    playback_.SetRepeatLoop(convert::LoadPlayOptions(convert::PlayOptionsPath()).repeatLoop);
    RepeatLoop1->SetChecked(playback_.RepeatLoop());
}

TForm1::~TForm1() {
    // A conversion into a folder that still runs is cancelled here: its converters are ended
    // and its partial files removed before the window goes.
    Timer2->SetEnabled(false);
    folderConversion_.reset();
    // The list goes with the window; its catalogue gives back its memory.
    streamCatalogue.Reset("");
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

// A command's notice in the status bar lasts until the next command starts.
void TForm1::Button1Click() {
    StatusBar1->ClearNotice();
    // A new list would take the rows from under the conversion.
    if (FolderConversionRunning()) {
        StatusBar1->ShowNotice(
            "Open File waits until the conversion to the folder has ended or is cancelled");
        return;
    }
    MainWindowScanHost host(*this);
    catalogue::OpenFile(streamCatalogue, host);
}

void TForm1::Button2Click() {
    StatusBar1->ClearNotice();
    playback_.StopSound();
    Timer1Timer();
}

void TForm1::ListBox1DblClick() {
    if (ListBox1->ItemIndex() >= 0) {
        StatusBar1->ClearNotice();
        MainWindowCommandHost host(*this);
        playback_.PlayStream(streamCatalogue, host);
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
    if (key == kEnter) {
        ListBox1DblClick();
    }
}

void TForm1::Button4Click() {
    StatusBar1->ClearNotice();
    ShowHelpSupport();
}

void TForm1::PopupMenu1Popup() {
    const bool rowSelected = ListBox1->ItemIndex() >= 0;
    // Folder conversions want the complete list, and one at a time.
    const bool listSettled = !streamCatalogue.ScanRunning() && !FolderConversionRunning();
    Play1->SetEnabled(rowSelected);
    ConverttoWav1->SetEnabled(rowSelected);
    OpenFolder1->SetEnabled(listSettled);
    ConvertSelectedtoFolder1->SetEnabled(rowSelected && listSettled);
    ConvertAlltoFolder1->SetEnabled(ListBox1->Count() > 0 && listSettled);
    StreamDetails1->SetEnabled(rowSelected && !streamCatalogue.ScanRunning());
}

void TForm1::Play1Click() {
    Button3Click();
}

void TForm1::RepeatLoop1Click() {
    playback_.SetRepeatLoop(RepeatLoop1->Checked());
    convert::SavePlayOptions(convert::PlayOptionsPath(), {playback_.RepeatLoop()});
}

void TForm1::ExportOptions1Click() {
    ChooseExportOptions(this);
}

void TForm1::ConverttoWav1Click() {
    Button5Click();
}

void TForm1::OpenFolder1Click() {
    // As Open File: nothing while a scan runs, and a notice while a conversion needs the list.
    if (streamCatalogue.ScanRunning()) {
        return;
    }
    StatusBar1->ClearNotice();
    if (FolderConversionRunning()) {
        StatusBar1->ShowNotice(
            "Open Folder waits until the conversion to the folder has ended or is cancelled");
        return;
    }
    if (RzSelectFolderDialog2->Execute()) {
        OpenFolder(RzSelectFolderDialog2->SelectedPathName());
    }
}

void TForm1::ConvertSelectedtoFolder1Click() {
    ConvertToFolder(ListBox1->SelectedRows());
}

void TForm1::ConvertAlltoFolder1Click() {
    std::vector<std::int32_t> rows(static_cast<std::size_t>(ListBox1->Count()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<std::int32_t>(i);
    }
    ConvertToFolder(rows);
}

void TForm1::ConvertToFolder(const std::vector<std::int32_t>& rows) {
    if (rows.empty() || streamCatalogue.ScanRunning() || FolderConversionRunning()) {
        return;
    }
    StatusBar1->ClearNotice();
    const convert::WorkingFolders folders = convert::ChooseWorkingFolders();
    // The first time, the dialog opens where Convert to Wav puts its files.
    if (RzSelectFolderDialog1->SelectedPathName().empty()) {
        RzSelectFolderDialog1->SetSelectedPathName(folders.output);
    }
    if (!RzSelectFolderDialog1->Execute()) {
        return;
    }
    convert::BatchSettings settings;
    settings.converterPath = folders.converter + convert::kConverterName;
    if (!platform::FileExists(settings.converterPath)) {
        platform::Application().MessageBox("Can not find sx.exe", "Error",
                                           platform::MessageBoxIcon::Exclamation);
        return;
    }
    convert::MakeTemporaryFolder(folders);
    // The rows of a folder name their files, one shared path for the rows of each.
    const bool folder = streamCatalogue.HoldsFolder();
    settings.containerPath = folder ? std::string() : streamCatalogue.ContainerPath();
    settings.outputFolder = RzSelectFolderDialog1->SelectedPathName();
    settings.temporaryParent = folders.temporary;
    settings.parallelRuns = convert::DefaultParallelRuns();
    settings.exportOptions = convert::LoadExportOptions(convert::ExportOptionsPath());
    settings.rows.reserve(rows.size());
    std::shared_ptr<const std::string> container;
    std::int32_t containerFile = -1;
    for (const std::int32_t row : rows) {
        const auto index = static_cast<std::size_t>(row);
        if (folder && streamCatalogue.FileOf(row) != containerFile) {
            containerFile = streamCatalogue.FileOf(row);
            container =
                std::make_shared<const std::string>(streamCatalogue.FilePath(containerFile));
        }
        settings.rows.push_back({RowNameOf(row), streamCatalogue.StreamStarts().at(index),
                                 streamCatalogue.StreamEnds().at(index), container});
    }
    folderConversion_ = FolderConversion::Start(this, std::move(settings));
    Timer2->SetEnabled(folderConversion_ != nullptr);
}

void TForm1::Timer2Timer() {
    if (!folderConversion_) {
        return;
    }
    bool going = false;
    try {
        going = folderConversion_->Step();
    } catch (...) {
        // Reported once, as the failure of this step: a conversion that cannot go on is ended.
        Timer2->SetEnabled(false);
        folderConversion_.reset();
        throw;
    }
    if (going) {
        return;
    }
    // Over: the window is free for the next one before the summary comes up.
    Timer2->SetEnabled(false);
    const std::unique_ptr<FolderConversion> ended = std::move(folderConversion_);
    ended->ShowSummary();
}

void TForm1::StreamDetails1Click() {
    const std::int32_t row = ListBox1->ItemIndex();
    if (row < 0 || streamCatalogue.ScanRunning()) {
        return;
    }
    const std::string description = Shown(descriptions_.Of(streamCatalogue, row));
    platform::Application().MessageBox(ListBox1->Item(row) + "\n\n" + description, "Stream Details",
                                       platform::MessageBoxIcon::Information);
}

std::string TForm1::RowHint(std::int32_t row) {
    // Nothing is read while the scan reads the container.
    if (streamCatalogue.ScanRunning() || row >= streamCatalogue.EndCount()) {
        return {};
    }
    try {
        return Shown(descriptions_.Of(streamCatalogue, row));
    } catch (const std::exception& error) {
        return error.what();
    }
}

void TForm1::Timer1Timer() {
    const std::optional<platform::SoundPosition> position = platform::CurrentSoundPosition();
    if (!position || playingRow_.empty()) {
        Timer1->SetEnabled(false);
        playingRow_.clear();
        StatusBar1->SetSecondPanelText("");
        return;
    }
    StatusBar1->SetSecondPanelText(PlayingText(playingRow_, *position));
}

void TForm1::FormDropFiles(const std::vector<std::string>& paths) {
    if (streamCatalogue.ScanRunning()) {
        return;
    }
    StatusBar1->ClearNotice();
    if (paths.size() != 1) {
        StatusBar1->ShowNotice("Drop one file at a time: " + std::to_string(paths.size()) +
                               " files were dropped");
        return;
    }
    OpenContainer(paths.front());
}

void TForm1::OpenContainer(const std::string& path) {
    if (platform::KindOfFile(path) == platform::FileKind::Directory) {
        OpenFolder(path);
        return;
    }
    MainWindowScanHost host(*this);
    catalogue::OpenContainer(streamCatalogue, host, path);
}

void TForm1::OpenFolder(const std::string& path) {
    MainWindowScanHost host(*this);
    catalogue::OpenFolder(streamCatalogue, host, path);
}

void TForm1::ShowPlaying(const std::string& row) {
    playingRow_ = row;
    Timer1->SetEnabled(true);
    Timer1Timer();
}

}  // namespace ui
