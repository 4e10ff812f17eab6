#include "platform/gui/ListBox.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include <utility>

#include "platform/gui/Application.h"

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

    std::string Text(std::int32_t row) const {
        return row >= 0 && row < count_ && rowText_ ? rowText_(row) : std::string();
    }

    void Append(std::int32_t count) {
        beginInsertRows(QModelIndex(), count_, count_ + count - 1);
        count_ += count;
        endInsertRows();
    }

    void Clear() {
        beginResetModel();
        count_ = 0;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        return QString::fromStdString(Text(index.row()));
    }

  private:
    std::function<std::string(std::int32_t)> rowText_;
    std::int32_t count_ = 0;
};

// Gives every row the same fixed height.
class RowDelegate : public QStyledItemDelegate {
  public:
    RowDelegate(QObject* parent, int height) : QStyledItemDelegate(parent), height_(height) {}

    void SetHeight(int height) { height_ = height; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

  private:
    int height_;
};

namespace {

constexpr int kLayoutBatchRows = 10000;

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

TListBox::TListBox(QWidget* parent)
    : QListView(parent), rows_(new ListRows(this)), rowDelegate_(new RowDelegate(this, 13)) {
    setModel(rows_);
    setSelectionMode(QAbstractItemView::SingleSelection);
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

void TListBox::Clear() {
    rows_->Clear();
}

void TListBox::AddRows(std::int32_t count) {
    if (count > 0) {
        rows_->Append(count);
    }
}

std::string TListBox::Item(std::int32_t index) const {
    return rows_->Text(index);
}

std::int32_t TListBox::Count() const {
    return rows_->rowCount(QModelIndex());
}

std::int32_t TListBox::ItemIndex() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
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

void TListBox::keyPressEvent(QKeyEvent* event) {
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
    QListView::keyPressEvent(event);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (onDblClick) {
        RunHandler(onDblClick);
    }
}

}  // namespace platform
