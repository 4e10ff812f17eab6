#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/DialogSeam.h"

namespace testsupport {

// Answers every dialog of the program without a window, so that no test ever waits on one:
// records every message box, question, report and progress view, and answers open and folder
// dialogs and questions from queues (an empty queue, or a queued nothing, means the user
// cancelled). The hooks run while the "dialog" is up, where a real dialog would be running its
// own event loop. Install it with platform::ScopedDialogSeam.
class FakeDialogs : public platform::DialogSeam {
  public:
    struct Message {
        std::string text;
        std::string caption;
        platform::MessageBoxIcon icon = platform::MessageBoxIcon::None;
    };

    // The progress dialog that is up; Cancel does what its button does.
    class Progress : public platform::ProgressDialog {
      public:
        explicit Progress(FakeDialogs& dialogs) : dialogs_(dialogs) {}
        ~Progress() override;
        Progress(const Progress&) = delete;
        Progress& operator=(const Progress&) = delete;

        void Show(const platform::ProgressView& view) override;
        void Cancel();

      private:
        FakeDialogs& dialogs_;
    };

    int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                       platform::MessageBoxIcon icon) override;
    std::optional<std::string> ShowOpenDialog(QWidget* owner,
                                              const platform::OpenDialogRequest& request) override;
    std::optional<std::string> ShowFolderDialog(
        QWidget* owner, const platform::FolderDialogRequest& request) override;
    platform::OverwriteAnswer AskOverwrite(QWidget* owner, const std::string& text,
                                           const std::string& caption) override;
    void ShowReport(QWidget* owner, const platform::Report& report) override;
    std::optional<platform::ExportChoices> AskExportOptions(
        QWidget* owner, const platform::ExportOptionsRequest& request) override;
    std::unique_ptr<platform::ProgressDialog> OpenProgressDialog(
        QWidget* owner, const std::string& caption) override;

    std::vector<Message> messages;
    std::vector<platform::OpenDialogRequest> openRequests;
    std::deque<std::optional<std::string>> openAnswers;
    std::function<void(const Message&)> onMessage;
    std::function<void(const platform::OpenDialogRequest&)> onOpenDialog;

    std::vector<platform::FolderDialogRequest> folderRequests;
    std::deque<std::optional<std::string>> folderAnswers;
    std::vector<Message> questions;  // icon unused
    std::deque<platform::OverwriteAnswer> overwriteAnswers;
    std::vector<platform::Report> reports;
    std::function<void(const platform::Report&)> onReport;

    // The export options dialog: what it was asked to show, and the choices the user then
    // makes. Choices with a problem are not taken, as OK is not offered for them: the dialog
    // gives nothing back, and the problem is kept in exportProblems.
    std::vector<platform::ExportOptionsRequest> exportRequests;
    std::deque<std::optional<platform::ExportChoices>> exportAnswers;
    std::vector<std::string> exportProblems;

    std::vector<std::string> progressCaptions;          // one per dialog put up
    std::vector<platform::ProgressView> progressViews;  // every view shown, in order
    Progress* openProgress = nullptr;                   // the one that is up
    std::function<void(const platform::ProgressView&)> onProgress;
};

}  // namespace testsupport
