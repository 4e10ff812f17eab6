#include "tests/support/FakeDialogs.h"

namespace testsupport {

int FakeDialogs::ShowMessageBox(QWidget*, const std::string& text, const std::string& caption,
                                platform::MessageBoxIcon icon) {
    messages.push_back({text, caption, icon});
    if (onMessage) {
        onMessage(messages.back());
    }
    return platform::kIdOk;
}

std::optional<std::string> FakeDialogs::ShowFolderDialog(
    QWidget*, const platform::FolderDialogRequest& request) {
    folderRequests.push_back(request);
    if (folderAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

platform::OverwriteAnswer FakeDialogs::AskOverwrite(QWidget*, const std::string& text,
                                                    const std::string& caption) {
    questions.push_back({text, caption, platform::MessageBoxIcon::None});
    if (overwriteAnswers.empty()) {
        return platform::OverwriteAnswer::Cancel;
    }
    const platform::OverwriteAnswer answer = overwriteAnswers.front();
    overwriteAnswers.pop_front();
    return answer;
}

void FakeDialogs::ShowReport(QWidget*, const platform::Report& report) {
    reports.push_back(report);
    if (onReport) {
        onReport(reports.back());
    }
}

std::unique_ptr<platform::ProgressDialog> FakeDialogs::OpenProgressDialog(
    QWidget*, const std::string& caption) {
    progressCaptions.push_back(caption);
    auto progress = std::make_unique<Progress>(*this);
    openProgress = progress.get();
    return progress;
}

FakeDialogs::Progress::~Progress() {
    if (dialogs_.openProgress == this) {
        dialogs_.openProgress = nullptr;
    }
}

void FakeDialogs::Progress::Show(const platform::ProgressView& view) {
    dialogs_.progressViews.push_back(view);
    if (dialogs_.onProgress) {
        dialogs_.onProgress(view);
    }
}

void FakeDialogs::Progress::Cancel() {
    if (onCancel) {
        onCancel();
    }
}

std::optional<std::string> FakeDialogs::ShowOpenDialog(QWidget*,
                                                       const platform::OpenDialogRequest& request) {
    openRequests.push_back(request);
    if (onOpenDialog) {
        onOpenDialog(request);
    }
    if (openAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

}  // namespace testsupport
