#include "ui/FolderConversion.h"

#include <chrono>
#include <utility>

#include "convert/OutputFolder.h"
#include "ui/FolderConversionTexts.h"

namespace ui {
namespace {

// How long one step may keep the window from its events: the window answers within this while
// the converters run, and notices a converter's end at once when it waits for one.
constexpr std::chrono::milliseconds kStepWait{10};

}  // namespace

std::unique_ptr<FolderConversion> FolderConversion::Start(QWidget* owner,
                                                          convert::BatchSettings settings) {
    // A folder that takes no files is told once, before any question or copy, rather than by
    // every stream that fails in it.
    convert::PrepareOutputFolder(settings.outputFolder);
    const std::vector<std::size_t> existing = convert::ExistingOutputs(
        settings.outputFolder, settings.rows, convert::OutputExtension(settings.exportOptions));
    if (!existing.empty()) {
        const platform::OverwriteAnswer answer = platform::Dialogs().AskOverwrite(
            owner,
            OverwriteQuestion(existing.size(), settings.rows.size(), settings.outputFolder,
                              OutputKind(settings.exportOptions)),
            kFolderConversionCaption);
        if (answer == platform::OverwriteAnswer::Cancel) {
            return nullptr;
        }
        settings.existing = answer == platform::OverwriteAnswer::OverwriteAll
                                ? convert::ExistingOutputChoice::OverwriteAll
                                : convert::ExistingOutputChoice::SkipExisting;
    }
    return std::unique_ptr<FolderConversion>(new FolderConversion(owner, std::move(settings)));
}

FolderConversion::FolderConversion(QWidget* owner, convert::BatchSettings settings)
    : owner_(owner),
      folder_(settings.outputFolder),
      kind_(OutputKind(settings.exportOptions)),
      batch_(std::move(settings)) {
    progress_ = platform::Dialogs().OpenProgressDialog(owner_, kFolderConversionCaption);
    progress_->onCancel = [this] { Cancel(); };
    ShowProgress();
}

FolderConversion::~FolderConversion() = default;

bool FolderConversion::Step() {
    const bool going = batch_.Step(kStepWait);
    if (going) {
        ShowProgress();
    }
    return going;
}

void FolderConversion::Cancel() {
    if (!cancelling_) {
        cancelling_ = true;
        batch_.Cancel();
        ShowProgress();
    }
}

void FolderConversion::ShowSummary() {
    progress_.reset();
    platform::Dialogs().ShowReport(
        owner_, SummaryOf(batch_.Progress(), batch_.Rows(), batch_.Results(), folder_, kind_));
}

void FolderConversion::ShowProgress() {
    platform::ProgressView view = ProgressViewOf(batch_.Progress(), batch_.Rows(), cancelling_);
    if (progress_ && view != shown_) {
        shown_ = std::move(view);
        progress_->Show(shown_);
    }
}

}  // namespace ui
