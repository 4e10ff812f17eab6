/*
 * Shows the open dialog through the dialog seam, opening on the filter and the last chosen file,
 * and keeps a new path only when the user chose one.
 */
#include "platform/gui/OpenDialog.h"

#include "platform/gui/DialogSeam.h"

namespace platform {

TOpenDialog::TOpenDialog(QWidget* owner) : owner_(owner) {}

void TOpenDialog::SetFilter(const std::string& filter) {
    filter_ = filter;
}

bool TOpenDialog::Execute() {
    const std::optional<std::string> chosen =
        Dialogs().ShowOpenDialog(owner_, {filter_, fileName_});
    if (!chosen) {
        return false;
    }
    fileName_ = *chosen;
    return true;
}

}  // namespace platform
