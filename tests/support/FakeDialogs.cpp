/*
 * Implements the fake dialog seam. Each call first records its request or text in the matching
 * public vector, then runs the test's hook if one is set, and finally answers from the matching
 * queue through Next, which falls back to a cancel value once the queue is empty. A Progress keeps
 * a reference to the FakeDialogs that made it, so its views land in progressViews, and
 * openProgress points at the newest one until that one is destroyed.
 */
#include "tests/support/FakeDialogs.h"

#include <utility>

namespace testsupport {
namespace {

// The next queued answer, or none when nothing is queued.
template <class Answer>
Answer Next(std::deque<Answer>& answers, Answer none) {
    // An empty queue gives the caller's "none" value, which each dialog below picks to mean the
    // user cancelled.
    if (answers.empty()) {
        return none;
    }
    // Moved out before pop_front, since the front element is destroyed by the pop.
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

int FakeDialogs::ShowMessageBox(QWidget*, const std::string& text, const std::string& caption,
                                platform::MessageBoxIcon icon) {
    // Recorded before the hook runs, so the hook receives the stored copy and already finds it
    // counted in messages.
    messages.push_back({text, caption, icon});
    if (onMessage) {
        onMessage(messages.back());
    }
    // Every message box is answered with OK, whatever its icon.
    return platform::kIdOk;
}

std::optional<std::string> FakeDialogs::ShowFolderDialog(
    QWidget*, const platform::FolderDialogRequest& request) {
    folderRequests.push_back(request);
    return Next(folderAnswers, std::optional<std::string>());
}

platform::OverwriteAnswer FakeDialogs::AskOverwrite(QWidget*, const std::string& text,
                                                    const std::string& caption) {
    questions.push_back({text, caption, platform::MessageBoxIcon::None});
    // With nothing queued, the question is answered with Cancel.
    return Next(overwriteAnswers, platform::OverwriteAnswer::Cancel);
}

void FakeDialogs::ShowReport(QWidget*, const platform::Report& report) {
    reports.push_back(report);
    if (onReport) {
        onReport(reports.back());
    }
}

std::optional<platform::ExportChoices> FakeDialogs::AskExportOptions(
    QWidget*, const platform::ExportOptionsRequest& request) {
    exportRequests.push_back(request);
    std::optional<platform::ExportChoices> answer =
        Next(exportAnswers, std::optional<platform::ExportChoices>());
    // The problem check runs only on queued choices, and only when the request supplies one; a
    // non-empty problem text turns the answer into nothing, as if OK could not be pressed.
    if (answer && request.problem) {
        if (std::string problem = request.problem(*answer); !problem.empty()) {
            exportProblems.push_back(std::move(problem));
            return std::nullopt;
        }
    }
    return answer;
}

std::unique_ptr<platform::ProgressDialog> FakeDialogs::OpenProgressDialog(
    QWidget*, const std::string& caption) {
    progressCaptions.push_back(caption);
    auto progress = std::make_unique<Progress>(*this);
    // Points at the newest dialog; an older one still alive no longer counts as the one that is
    // up.
    openProgress = progress.get();
    return progress;
}

FakeDialogs::Progress::~Progress() {
    // Only the dialog that is still recorded as up clears the pointer, so destroying an older one
    // leaves a newer one in place.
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
    // Does nothing when onCancel is not set.
    if (onCancel) {
        onCancel();
    }
}

std::optional<std::string> FakeDialogs::ShowOpenDialog(QWidget*,
                                                       const platform::OpenDialogRequest& request) {
    openRequests.push_back(request);
    // The hook runs before the answer is taken from the queue, so it may still queue the answer
    // this very call returns.
    if (onOpenDialog) {
        onOpenDialog(request);
    }
    return Next(openAnswers, std::optional<std::string>());
}

}  // namespace testsupport
