#pragma once

#include <QListView>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class ListRows;
class RowDelegate;

// A single-selection, unsorted list of text rows. The list counts its rows; their texts come
// from the owner's rowText, asked for a row only when it is drawn or read, so that the list
// holds nothing per row and a list of a million rows costs no more than one of ten. Rows are
// added at the end, many at once. The keyboard and the mouse select as on the desktop the
// design comes from: with no row selected, Down, Page Down and Home select the first row and
// Up, Page Up and End the last, and typing begins its search at the first row; a click below
// the last row keeps the selection. While the list has the focus it shows a focus frame, round
// the current row or, without one, round the first row's place.
class TListBox : public QListView {
    Q_OBJECT
  public:
    explicit TListBox(QWidget* parent);

    // Where the rows' texts come from: the exact bytes of row index's text. Until it is set,
    // every row is empty.
    void SetRowText(std::function<std::string(std::int32_t index)> rowText);

    void Clear();
    // Adds count rows at the end, in one step.
    void AddRows(std::int32_t count);
    // The row's text exactly as rowText gives it, byte for byte ("" for a row that is not there).
    std::string Item(std::int32_t index) const;
    std::int32_t Count() const;
    // The selected row, -1 when none is selected.
    std::int32_t ItemIndex() const;
    void SetItemIndex(std::int32_t index);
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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Selects the first or the last row for a moving key pressed while no row is selected; false
    // for any other key.
    bool SelectFromNothing(const QKeyEvent& event);
    QRect FocusFrame() const;

    ListRows* rows_;            // owned by the list, as its model
    RowDelegate* rowDelegate_;  // owned by the list, as its item delegate
};

}  // namespace platform
