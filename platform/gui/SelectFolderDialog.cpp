/*
 * Shows the folder dialog through the seam, opening in the stored folder; only a confirmed choice
 * replaces it, so cancelling leaves it as it was.
 */
#include "platform/gui/SelectFolderDialog.h"

#include "platform/gui/DialogSeam.h"

namespace platform {

TSelectFolderDialog::TSelectFolderDialog(QWidget* owner) : owner_(owner) {}

bool TSelectFolderDialog::Execute() {
    const std::optional<std::string> chosen =
        Dialogs().ShowFolderDialog(owner_, {caption_, selectedPathName_});
    if (!chosen) {
        return false;
    }
    selectedPathName_ = *chosen;
    return true;
}

}  // namespace platform
