#pragma once

#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/MessageBoxIcon.h"
#include "platform/files/Seam.h"

class QWidget;

namespace platform {

// What an open-file dialog is asked to show.
struct OpenDialogRequest {
    std::string filter;    // "description|pattern|description|pattern..."
    std::string fileName;  // filled into the name field when the dialog opens
};

// What a folder dialog is asked to show.
struct FolderDialogRequest {
    std::string caption;
    std::string folder;  // the folder it opens in and offers
};

// The answers to the one question asked before files that exist already would be written.
enum class OverwriteAnswer {
    OverwriteAll,
    SkipExisting,
    Cancel,
};

// A box that reports the end of a longer piece of work: a text, and details that may run long,
// shown on request in a box that scrolls.
struct Report {
    std::string text;
    std::string details;  // none when empty
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::None;
};

// What the export options dialog shows and gives back: the choices as the user makes them, the
// numbers as typed.
struct ExportChoices {
    enum class Format { Wav, Flac };
    // What becomes of a stream with loop points: once, its loop `loops` times and then a fade
    // (after a delay) while it goes on looping, its loop `loops` times and then its ending, or
    // once with its loop points kept in the file.
    enum class Loop { OnePass, Loops, Ending, KeepLoopPoints };

    Format format = Format::Wav;
    int flacLevel = 0;
    Loop loop = Loop::OnePass;
    std::string loops;
    std::string fadeSeconds;
    std::string fadeDelaySeconds;

    friend bool operator==(const ExportChoices&, const ExportChoices&) = default;
};

struct ExportOptionsRequest {
    ExportChoices choices;  // what the dialog shows first
    int mostFlacLevel = 0;  // FLAC's levels run from 0 to this
    // Why the choices cannot be taken, in words for the user, or nothing when they can: the
    // dialog says it and offers OK only when there is nothing to say.
    std::function<std::string(const ExportChoices&)> problem;
};

// What a progress dialog shows: its lines of text over a bar that is done of total full.
struct ProgressView {
    std::vector<std::string> lines;
    std::size_t done = 0;
    std::size_t total = 0;
    bool cancelling = false;  // Cancel was asked for: the button can no longer be pressed

    friend bool operator==(const ProgressView&, const ProgressView&) = default;
};

// A progress dialog that stays up beside the window, which goes on taking input, until it is
// destroyed. Cancel, its close box and Escape run onCancel and leave it up: its owner decides
// when the work has ended.
class ProgressDialog {
  public:
    virtual ~ProgressDialog() = default;
    virtual void Show(const ProgressView& view) = 0;

    std::function<void()> onCancel;
};

// The one way by which modal message boxes and the file and folder dialogs reach the screen.
// The real seam shows Qt dialogs; another one installed with ScopedDialogSeam answers them
// instead, without a window.
class DialogSeam {
  public:
    virtual ~DialogSeam() = default;

    // Shows a modal box with an OK button and the icon; returns kIdOk.
    virtual int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                               MessageBoxIcon icon) = 0;

    // Shows the modal open dialog; the chosen file's full path, or nothing when cancelled.
    virtual std::optional<std::string> ShowOpenDialog(QWidget* owner,
                                                      const OpenDialogRequest& request) = 0;

    // Shows the modal folder dialog; the chosen folder's full path, or nothing when cancelled.
    virtual std::optional<std::string> ShowFolderDialog(QWidget* owner,
                                                        const FolderDialogRequest& request) = 0;

    // Asks, modally, whether files that exist already are to be overwritten, skipped, or the
    // work not begun; closing the box is Cancel.
    virtual OverwriteAnswer AskOverwrite(QWidget* owner, const std::string& text,
                                         const std::string& caption) = 0;

    // A modal box with an OK button, the report's icon and text, and its details on request.
    virtual void ShowReport(QWidget* owner, const Report& report) = 0;

    // Shows the modal export options dialog; the choices taken with OK, or nothing when
    // cancelled. Choices with a problem (see ExportOptionsRequest) are never given back.
    virtual std::optional<ExportChoices> AskExportOptions(QWidget* owner,
                                                          const ExportOptionsRequest& request) = 0;

    // Puts up a progress dialog beside owner's window, where the screen has room, else below
    // it, and returns at once: the window stays usable meanwhile.
    virtual std::unique_ptr<ProgressDialog> OpenProgressDialog(QWidget* owner,
                                                               const std::string& caption) = 0;
};

// The least width, in the window's pixels, of a box whose caption is to show in full in its
// title bar, as far as the desktop's title font can be known: the message boxes are at least
// this wide.
int CaptionFitWidth(const std::string& caption);

// A filter in the form "description|pattern|..." as Qt's name filters ("description (pattern)").
// "*.*" stands for every file, also those without a dot in their name.
QStringList QtNameFilters(const std::string& filter);

// The seam in force: the installed one, else the real Qt dialogs.
DialogSeam& Dialogs();

// Installs a seam for the lifetime of this object and restores the previous one afterwards.
using ScopedDialogSeam = ScopedSeam<DialogSeam>;

}  // namespace platform
