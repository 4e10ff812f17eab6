#pragma once

#include <string>

class QWidget;

namespace platform {

// The folder-selection dialog: opens in SelectedPathName, which holds the folder last chosen in
// it (or one set before the first choice), and offers folders only. Shown through the dialog
// seam.
class TSelectFolderDialog {
  public:
    explicit TSelectFolderDialog(QWidget* owner);

    void SetCaption(const std::string& caption) { caption_ = caption; }
    const std::string& Caption() const { return caption_; }

    // Shows the dialog modally; true when the user chose a folder, which SelectedPathName then
    // holds. Cancelling keeps the folder it had.
    bool Execute();
    const std::string& SelectedPathName() const { return selectedPathName_; }
    void SetSelectedPathName(const std::string& folder) { selectedPathName_ = folder; }

  private:
    QWidget* owner_;
    std::string caption_;
    std::string selectedPathName_;
};

}  // namespace platform
