// List boxes on the Qt side.

#include "platform/qt/qt_list_box_peer.h"

#include <QListWidget>
#include <QStyledItemDelegate>
#include <algorithm>

namespace platform {
namespace {

// Gives every row the same height, so that a list cut to whole rows shows
// whole rows whatever its entries hold.
class FixedRowDelegate : public QStyledItemDelegate {
 public:
  FixedRowDelegate(int rowHeight, QObject* parent)
      : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only the height is replaced, so an entry holding a line break gets no taller row than the
    // others.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight_);
    return size;
  }

 private:
  int rowHeight_;
};

// A list of one selection that, as a Windows list does, cannot be emptied by
// the user: Control with a click or with the space bar on the selected entry
// selects it as the plain click or key does, where Qt would deselect it.
class SingleSelectionList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if ((flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) != 0 &&
        index.isValid()) {
      return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return flags;
  }
};

}  // namespace

QtListBoxPeer::QtListBoxPeer(QtControlHost& window, const ControlDefinition& definition,
                             QWidget* parent)
    : QtControlPeer(window, definition, Type::ListBox) {
  const std::uint32_t style = definition.style;
  list_ = new SingleSelectionList(parent);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameStyle((style & WS_BORDER) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
  list_->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFocusPolicy(Qt::StrongFocus);
  const bool notifies = (style & LBS_NOTIFY) != 0;
  connect(list_, &QListWidget::itemSelectionChanged, this, [this, notifies] {
    if (notifies && !isProgramChange_) {
      Notify(LBN_SELCHANGE);
    }
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this, notifies] {
    if (notifies) {
      Notify(LBN_DBLCLK);
    }
  });
  AdoptWidget(list_);
  // The height of a row of text, measured on an entry of one line.
  list_->addItem(QStringLiteral("X"));
  const int rowHeight = std::max(1, list_->sizeHintForRow(0));
  delete list_->takeItem(0);
  list_->setItemDelegate(new FixedRowDelegate(rowHeight, list_));
  if ((style & LBS_NOINTEGRALHEIGHT) == 0) {
    // The list shows whole rows only: it is shortened to the last whole one.
    const int frame = 2 * list_->frameWidth();
    const int rows = std::max(1, (list_->height() - frame) / rowHeight);
    list_->resize(list_->width(), rows * rowHeight + frame);
  }
}

bool QtListBoxPeer::SortsEntries() const { return (Style() & LBS_SORT) != 0; }

int QtListBoxPeer::InsertString(std::string_view text, int index) {
  const int count = GetCount();
  if (index < 0) {
    index = count;
  }
  if (index > count) {
    return LB_ERR;
  }
  isProgramChange_ = true;
  auto* item = new QListWidgetItem(QString::fromUtf8(ToBytes(text)));
  item->setData(ItemBytesRole, ToBytes(text));
  list_->insertItem(index, item);
  isProgramChange_ = false;
  return index;
}

int QtListBoxPeer::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) {
    return LB_ERR;
  }
  isProgramChange_ = true;
  delete list_->takeItem(index);
  isProgramChange_ = false;
  return GetCount();
}

int QtListBoxPeer::GetCount() const { return list_->count(); }

std::optional<std::string> QtListBoxPeer::GetString(int index) const {
  if (index < 0 || index >= GetCount()) {
    return std::nullopt;
  }
  return FromBytes(list_->item(index)->data(ItemBytesRole).toByteArray());
}

// Asks for the selected items, not the current row, because Qt can keep a current row after the
// selection is cleared.
int QtListBoxPeer::GetSelIndex() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? LB_ERR : list_->row(selected.front());
}

// An index out of range, such as -1, clears the selection and returns LB_ERR, so that result also
// follows a deliberate clearing.
int QtListBoxPeer::SetSelIndex(int index) {
  const bool isValid = index >= 0 && index < GetCount();
  isProgramChange_ = true;
  if (isValid) {
    list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollToItem(list_->item(index));
  } else {
    list_->clearSelection();
  }
  isProgramChange_ = false;
  return isValid ? index : LB_ERR;
}

}  // namespace platform
