#pragma once

#include <QListView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class ListRows;
class RowDelegate;
class TPopupMenu;

// An unsorted list of text rows in which several rows can be selected (Ctrl and Shift with the
// mouse and the keys, Ctrl+A for all). The list counts its rows; their texts (and tooltips)
// come from the owner's functions, asked for a row only when it is drawn, read or hovered, so
// that the list holds nothing per row and a list of a million rows costs no more than one of
// ten. Rows are added at the end, many at once. The keyboard and the mouse select as on the
// desktop the design comes from: with no row selected, Down, Page Down and Home select the
// first row and Up, Page Up and End the last, and typing begins its search at the first row; a
// click below the last row keeps the selection. While the list has the focus it shows a focus
// frame, round the current row or, without one, round the first row's place.
class TListBox : public QListView {
    Q_OBJECT
  public:
    explicit TListBox(QWidget* parent);

    // Where the rows' texts come from: the exact bytes of row index's text. Until it is set,
    // every row is empty.
    void SetRowText(std::function<std::string(std::int32_t index)> rowText);
    // The tooltip of a row, asked for when the pointer rests on it; an empty text shows none.
    void SetRowHint(std::function<std::string(std::int32_t index)> rowHint);

    void Clear();
    // Adds count rows at the end, in one step.
    void AddRows(std::int32_t count);
    // Keeps the first count rows and removes the rest, in one step.
    void RemoveRowsFrom(std::int32_t count);
    // The row's text exactly as rowText gives it, byte for byte ("" for a row that is not there).
    std::string Item(std::int32_t index) const;
    std::int32_t Count() const;
    // The row that the commands act on: the current row (the one with the focus frame, which
    // the last click or move went to) when it is selected, else the first selected row; -1 when
    // none is selected.
    std::int32_t ItemIndex() const;
    // Selects that row alone and makes it current; -1 clears the selection.
    void SetItemIndex(std::int32_t index);
    // Every selected row, in the list's order.
    std::vector<std::int32_t> SelectedRows() const;
    // The menu shown for a right click, the Menu key or Shift+F10; the list does not own it.
    void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
    void SetItemHeight(int pixels);

    // onKeyPress sees every typed character (Enter as 13) before the list's own keyboard
    // handling; setting it to 0 swallows the key.
    std::function<void()> onDblClick;
    std::function<void(char& key)> onKeyPress;

    void keyboardSearch(const QString& search) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Selects the first or the last row for a moving key pressed while no row is selected; false
    // for any other key.
    bool SelectFromNothing(const QKeyEvent& event);
    QRect FocusFrame() const;
    // Shows the popup menu under the current row, or at the list's top when there is none.
    void PopupFromKeyboard();

    ListRows* rows_;            // owned by the list, as its model
    RowDelegate* rowDelegate_;  // owned by the list, as its item delegate
    TPopupMenu* popupMenu_ = nullptr;
};

}  // namespace platform
