// Combo boxes on the Qt side.

#include "platform/qt/qt_combo_box_peer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "platform/qt/qt_line_edit_field.h"

namespace platform {
namespace {

constexpr std::uint32_t ComboTypeMask = 0x03;

// A combo box whose dropped list is as high as its template says, whatever
// the number of entries (Qt shrinks it to them).
class TemplateHeightComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  void SetListHeight(int height) { listHeight_ = height; }

  void showPopup() override {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup == window() || listHeight_ <= 0) {
      return;
    }
    QRect shown = popup->geometry();
    // Dropped above the box for want of room below, it keeps its bottom edge.
    const bool isAbove = shown.top() < mapToGlobal(QPoint(0, height())).y() - 1;
    if (isAbove) {
      shown.setTop(shown.bottom() + 1 - listHeight_);
    } else {
      shown.setHeight(listHeight_);
    }
    popup->setGeometry(shown);
  }

 private:
  int listHeight_ = 0;
};

}  // namespace

QtComboBoxPeer::QtComboBoxPeer(QtControlHost& window, const ControlDefinition& definition,
                               QWidget* parent)
    : QtControlPeer(window, definition, Type::ComboBox) {
  auto* combo = new TemplateHeightComboBox(parent);
  combo_ = combo;
  combo_->setEditable((definition.style & ComboTypeMask) != CBS_DROPDOWNLIST);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setDuplicatesEnabled(true);
  combo_->setFocusPolicy(Qt::StrongFocus);
  // The box would hand its field's menu on; the window system's has none.
  combo_->setContextMenuPolicy(Qt::NoContextMenu);
  if (combo_->isEditable()) {
    combo_->setCompleter(nullptr);
    field_ = std::make_unique<QtLineEditField>(combo_->lineEdit(),
                                               (definition.style & CBS_AUTOHSCROLL) != 0);
  }
  // The template's height is the height with the list dropped; closed, the
  // box is one line high.
  const PixelRect& rect = definition.rect;
  const int closedHeight = std::min(combo_->sizeHint().height(), rect.height);
  combo_->setGeometry(rect.x, rect.y, rect.width, closedHeight);
  const int itemHeight = std::max(1, combo_->fontMetrics().height() + 2);
  combo_->setMaxVisibleItems(std::max(1, (rect.height - closedHeight) / itemHeight));
  combo->SetListHeight(rect.height - closedHeight);
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (isProgramChange_) {
      return;
    }
    isSelectionCleared_ = false;
    if (index >= 0 && field_ != nullptr) {
      field_->TakeShownAs(FromBytes(combo_->itemData(index, ItemBytesRole).toByteArray()));
    }
    Notify(CBN_SELCHANGE);
  });
  // The entry the user typed over, chosen again, is a choice like any other.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    if (isProgramChange_ || !isSelectionCleared_ || index < 0) {
      return;
    }
    isSelectionCleared_ = false;
    if (field_ != nullptr) {
      field_->TakeShownAs(FromBytes(combo_->itemData(index, ItemBytesRole).toByteArray()));
    }
    Notify(CBN_SELCHANGE);
  });
  AdoptWidget(combo_, true);
  // What the user puts in the field may arrive at the field itself.
  if (field_ != nullptr) {
    WatchWidget(combo_->lineEdit());
    // Typing in the field leaves no entry of the list selected. The box keeps
    // its current entry, which would empty the field if it were cleared.
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this,
            [this] { isSelectionCleared_ = combo_->currentIndex() >= 0; });
  }
}

// Defined here because destroying the unique_ptr needs the complete QtLineEditField, which the
// header only declares.
QtComboBoxPeer::~QtComboBoxPeer() = default;

bool QtComboBoxPeer::SortsEntries() const { return (Style() & CBS_SORT) != 0; }

void QtComboBoxPeer::SetText(std::string_view text) {
  if (field_ == nullptr) {
    QtControlPeer::SetText(text);
    return;
  }
  field_->SetBytes(std::string(text));
}

std::string QtComboBoxPeer::GetText() const {
  return field_ != nullptr ? field_->GetText() : QtControlPeer::GetText();
}

void QtComboBoxPeer::SetTextLimit(int bytes) {
  if (field_ != nullptr) {
    field_->SetLimit(bytes);
  }
}

void QtComboBoxPeer::SetSelection(int start, int end) {
  if (field_ != nullptr) {
    field_->SetSelection(start, end);
  }
}

std::pair<int, int> QtComboBoxPeer::GetSelection() const {
  return field_ != nullptr ? field_->GetSelection() : std::pair<int, int>{0, 0};
}

void QtComboBoxPeer::ReplaceSelection(std::string_view text) {
  if (field_ != nullptr) {
    field_->ReplaceSelection(text);
  }
}

int QtComboBoxPeer::InsertString(std::string_view text, int index) {
  const int count = GetCount();
  if (index < 0) {
    index = count;
  }
  if (index > count) {
    return LB_ERR;
  }
  isProgramChange_ = true;
  // Inserting never changes the edit field or the selection.
  const int selected = combo_->currentIndex();
  const QString field = field_ != nullptr ? field_->ShownText() : QString();
  combo_->insertItem(index, QString::fromUtf8(ToBytes(text)), ToBytes(text));
  if (selected < 0) {
    combo_->setCurrentIndex(-1);
  }
  if (field_ != nullptr) {
    field_->ShowAgain(field);
  }
  isProgramChange_ = false;
  return index;
}

int QtComboBoxPeer::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) {
    return LB_ERR;
  }
  isProgramChange_ = true;
  const QString field = field_ != nullptr ? field_->ShownText() : QString();
  combo_->removeItem(index);
  if (field_ != nullptr) {
    field_->ShowAgain(field);
  }
  isProgramChange_ = false;
  return GetCount();
}

int QtComboBoxPeer::GetCount() const { return combo_->count(); }

std::optional<std::string> QtComboBoxPeer::GetString(int index) const {
  if (index < 0 || index >= GetCount()) {
    return std::nullopt;
  }
  return FromBytes(combo_->itemData(index, ItemBytesRole).toByteArray());
}

int QtComboBoxPeer::GetSelIndex() const {
  return isSelectionCleared_ ? CB_ERR : combo_->currentIndex();
}

int QtComboBoxPeer::SetSelIndex(int index) {
  const bool isValid = index >= 0 && index < GetCount();
  isProgramChange_ = true;
  isSelectionCleared_ = false;
  if (isValid) {
    combo_->setCurrentIndex(index);
    std::string bytes = *GetString(index);
    if (field_ != nullptr) {
      // The shown form is made before the bytes move into the field.
      const QString shown = QString::fromUtf8(ToBytes(bytes));
      field_->ShowAs(shown, std::move(bytes));
    } else {
      SetTitleBytes(std::move(bytes));
    }
  } else {
    combo_->setCurrentIndex(-1);
  }
  isProgramChange_ = false;
  return isValid ? index : LB_ERR;
}

void QtComboBoxPeer::ApplyBoundResponse(int messageNumber) {
  if (field_ != nullptr) {
    field_->ApplyBoundResponse(messageNumber);
  }
}

bool QtComboBoxPeer::FilterEvent(QObject* watched, QEvent* event) {
  // Both the box and its line edit are watched, so the field is told whether the event came to the
  // widget that holds the focus.
  return field_ != nullptr && field_->FilterEvent(watched, event, watched == FocusWidget());
}

}  // namespace platform
