/*
 * Wraps Qt actions and menus so that choosing an entry, or bringing a menu up, calls the owner's
 * std::function through RunHandler. Captions pass between the program's strings and Qt's text
 * through QtCaption and CaptionOf.
 */
#include "platform/gui/PopupMenu.h"

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"

namespace platform {

TMenuItem::TMenuItem(QObject* parent) : QAction(parent) {
    connect(this, &QAction::triggered, this, [this] {
        if (onClick) {
            RunHandler(onClick);
        }
    });
}

void TMenuItem::SetCaption(const std::string& caption) {
    setText(QtCaption(caption));
}

std::string TMenuItem::Caption() const {
    return CaptionOf(text());
}

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {}

TMenuItem* TPopupMenu::AddItem(const char* name, const std::string& caption) {
    auto* item = new TMenuItem(this);
    item->setObjectName(QString::fromLatin1(name));
    item->SetCaption(caption);
    addAction(item);
    return item;
}

// onPopup runs before popup, so the entries it enables or disables are already set when the menu
// appears.
void TPopupMenu::Popup(const QPoint& globalPosition) {
    if (onPopup) {
        RunHandler(onPopup);
    }
    popup(globalPosition);
}

}  // namespace platform
