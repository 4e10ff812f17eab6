#pragma once

#include <memory>
#include <string>

#include "convert/BatchConversion.h"
#include "platform/gui/DialogSeam.h"

class QWidget;

namespace ui {

// A conversion of many rows into a folder as the main window runs it: the one question about
// files that exist already, the progress dialog with its Cancel button, and the summary at the
// end. The window goes on taking input meanwhile; its timer calls Step from the event loop, and
// no other thread is involved.
class FolderConversion {
  public:
    // Asks once, when some outputs exist already, whether to overwrite them, skip them or not
    // begin, then starts the batch with the progress dialog up. Nothing when the user chose not
    // to begin. Throws what convert::PrepareOutputFolder throws for a folder that cannot be
    // made or written, and what BatchConversion's constructor throws, with nothing started.
    static std::unique_ptr<FolderConversion> Start(QWidget* owner, convert::BatchSettings settings);

    // Closes the progress dialog. A batch that has not ended is cancelled: no converter goes
    // on running and no partial output stays (see BatchConversion).
    ~FolderConversion();
    FolderConversion(const FolderConversion&) = delete;
    FolderConversion& operator=(const FolderConversion&) = delete;

    // Lets the batch take its next steps for a moment and shows where it is; false once it
    // has ended.
    bool Step();

    // What Cancel in the progress dialog does: no further converter starts, and the running
    // ones are ended.
    void Cancel();

    // Closes the progress dialog and shows the summary, once Step has returned false.
    void ShowSummary();

  private:
    FolderConversion(QWidget* owner, convert::BatchSettings settings);
    void ShowProgress();

    QWidget* owner_;
    std::string folder_;
    std::string kind_;  // of the outputs, for the texts
    convert::BatchConversion batch_;
    std::unique_ptr<platform::ProgressDialog> progress_;
    platform::ProgressView shown_;  // what the dialog shows, so that it is told only of changes
    bool cancelling_ = false;
};

}  // namespace ui
