#include "platform/gui/ListBox.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

#include "platform/gui/Application.h"
#include "platform/gui/PopupMenu.h"

namespace platform {

// The rows of a list: a count, and the owner's function that names a row when it is shown.
class ListRows : public QAbstractListModel {
  public:
    explicit ListRows(QObject* parent) : QAbstractListModel(parent) {}

    void SetRowText(std::function<std::string(std::int32_t)> rowText) {
        beginResetModel();
        rowText_ = std::move(rowText);
        endResetModel();
    }

    void SetRowHint(std::function<std::string(std::int32_t)> rowHint) {
        rowHint_ = std::move(rowHint);
    }

    std::string Text(std::int32_t row) const {
        return row >= 0 && row < count_ && rowText_ ? rowText_(row) : std::string();
    }

    void Append(std::int32_t count) {
        beginInsertRows(QModelIndex(), count_, count_ + count - 1);
        count_ += count;
        endInsertRows();
    }

    void Truncate(std::int32_t count) {
        beginRemoveRows(QModelIndex(), count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }

    void Clear() {
        beginResetModel();
        count_ = 0;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= count_) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return QString::fromStdString(Text(index.row()));
        }
        if (role == Qt::ToolTipRole && rowHint_) {
            const std::string hint = rowHint_(index.row());
            return hint.empty() ? QVariant() : QVariant(QString::fromStdString(hint));
        }
        return {};
    }

  private:
    std::function<std::string(std::int32_t)> rowText_;
    std::function<std::string(std::int32_t)> rowHint_;
    std::int32_t count_ = 0;
};

// Gives every row the same fixed height, and leaves the focus frame to the list, which draws it
// also where there is no current row.
class RowDelegate : public QStyledItemDelegate {
  public:
    RowDelegate(QObject* parent, int height) : QStyledItemDelegate(parent), height_(height) {}

    void SetHeight(int height) { height_ = height; }
    int Height() const { return height_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }

  private:
    int height_;
};

namespace {

constexpr int kLayoutBatchRows = 10000;

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// The keys that ask for a control's popup menu. The X11 platform turns the Menu key into a
// context-menu request as well, which then reaches the open menu and is dropped there; other
// platforms, and Shift+F10 everywhere, need the list to answer the key itself.
bool IsMenuKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}  // namespace

TListBox::TListBox(QWidget* parent)
    : QListView(parent), rows_(new ListRows(this)), rowDelegate_(new RowDelegate(this, 13)) {
    setModel(rows_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every row is as high as the first: the view then never asks for the texts of rows that
    // are not on screen.
    setUniformItemSizes(true);
    // Qt lays a list out row by row after every change, a cost that grows with the rows; in
    // batches, a list of millions of rows lays out its first rows at once and the rest while the
    // window is idle, so that adding rows never stalls the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatchRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(rowDelegate_);
}

void TListBox::SetRowText(std::function<std::string(std::int32_t index)> rowText) {
    rows_->SetRowText(std::move(rowText));
}

void TListBox::SetRowHint(std::function<std::string(std::int32_t index)> rowHint) {
    rows_->SetRowHint(std::move(rowHint));
}

void TListBox::Clear() {
    rows_->Clear();
}

void TListBox::AddRows(std::int32_t count) {
    if (count > 0) {
        rows_->Append(count);
    }
}

void TListBox::RemoveRowsFrom(std::int32_t count) {
    if (count >= 0 && count < Count()) {
        rows_->Truncate(count);
    }
}

std::string TListBox::Item(std::int32_t index) const {
    return rows_->Text(index);
}

std::int32_t TListBox::Count() const {
    return rows_->rowCount(QModelIndex());
}

std::int32_t TListBox::ItemIndex() const {
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current)) {
        return current.row();
    }
    // The selection is kept as ranges, so that even all of a million rows are a few of them.
    std::int32_t first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (first < 0 || range.top() < first) {
            first = range.top();
        }
    }
    return first;
}

std::vector<std::int32_t> TListBox::SelectedRows() const {
    std::vector<std::int32_t> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TListBox::SetItemIndex(std::int32_t index) {
    if (index < 0 || index >= Count()) {
        clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selectionModel()->setCurrentIndex(rows_->index(index), QItemSelectionModel::ClearAndSelect);
}

void TListBox::SetItemHeight(int pixels) {
    rowDelegate_->SetHeight(pixels);
    doItemsLayout();
}

void TListBox::keyboardSearch(const QString& search) {
    // A search starts after the current row; with no row selected it starts at the first row,
    // which Qt makes current (unselected) when the list gets the focus.
    if (ItemIndex() < 0) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    QListView::keyboardSearch(search);
}

bool TListBox::SelectFromNothing(const QKeyEvent& event) {
    if (ItemIndex() >= 0 || Count() == 0 ||
        (event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier) {
        return false;
    }
    switch (event.key()) {
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
            SetItemIndex(0);
            return true;
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_End:
            SetItemIndex(Count() - 1);
            return true;
        default:
            return false;
    }
}

void TListBox::keyPressEvent(QKeyEvent* event) {
    if (popupMenu_ != nullptr && IsMenuKey(*event)) {
        event->accept();
        PopupFromKeyboard();
        return;
    }
    char key = 0;
    if (IsEnter(*event)) {
        key = 13;
    } else if (event->text().size() == 1 && event->text()[0].unicode() < 256) {
        key = static_cast<char>(event->text()[0].unicode());
    }
    if (key != 0 && onKeyPress) {
        RunHandler([&] { onKeyPress(key); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Qt would move from the row it makes current on the focus without selecting it, so the
    // first Down would select the second row and a list of one row would select nothing.
    if (SelectFromNothing(*event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    // Qt clears the selection on a click where there is no row; the user would then play
    // nothing without being told.
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (onDblClick) {
        RunHandler(onDblClick);
    }
}

void TListBox::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_ == nullptr) {
        QListView::contextMenuEvent(event);
        return;
    }
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) {
        popupMenu_->Popup(event->globalPos());
    } else {
        PopupFromKeyboard();
    }
}

void TListBox::PopupFromKeyboard() {
    const QModelIndex current = currentIndex();
    const QPoint at = current.isValid() ? visualRect(current).bottomLeft() : QPoint(0, 0);
    popupMenu_->Popup(viewport()->mapToGlobal(at));
}

void TListBox::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    viewport()->update();
}

void TListBox::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}

void TListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    viewport()->update();
}

QRect TListBox::FocusFrame() const {
    const QModelIndex current = currentIndex();
    const int top = current.isValid() ? visualRect(current).top() : 0;
    return QRect(0, top, viewport()->width(), rowDelegate_->Height());
}

void TListBox::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = FocusFrame();
    // Styles that draw a focus frame only after the keyboard moved the focus draw it always here.
    frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    frame.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

}  // namespace platform
