#pragma once

#include <QAction>
#include <QMenu>

#include <functional>
#include <string>

namespace platform {

// An entry of a popup menu. Choosing it runs onClick through RunHandler; a disabled entry is
// shown greyed and cannot be chosen. Its caption carries no accelerator.
class TMenuItem : public QAction {
    Q_OBJECT
  public:
    explicit TMenuItem(QObject* parent);

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Enabled() const { return isEnabled(); }
    // An entry that carries a check mark which choosing it turns on or off, before onClick runs.
    void SetAutoCheck(bool autoCheck) { setCheckable(autoCheck); }
    void SetChecked(bool checked) { setChecked(checked); }
    bool Checked() const { return isChecked(); }

    std::function<void()> onClick;
};

// A popup menu that a control shows for its context (a right click, the Menu key, Shift+F10).
// Before it comes up, onPopup runs, where the owner enables the entries that make sense at that
// moment. Popup shows it and returns at once; the chosen entry's onClick runs when the user
// chooses it, from the event loop, so that nothing ever waits on an open menu.
class TPopupMenu : public QMenu {
    Q_OBJECT
  public:
    explicit TPopupMenu(QWidget* parent);

    // Adds an entry at the end, with name as its object name.
    TMenuItem* AddItem(const char* name, const std::string& caption);

    void Popup(const QPoint& globalPosition);

    std::function<void()> onPopup;
};

}  // namespace platform
