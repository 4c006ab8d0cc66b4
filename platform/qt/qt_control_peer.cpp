// What every control does on the Qt side: its focus and pointer become the
// program's WM_SETFOCUS and WM_SETCURSOR here.

#include "platform/qt/qt_control_peer.h"

#include <QEvent>
#include <QPalette>
#include <QString>
#include <QWidget>

#include "platform/core/posix/ascii.h"
#include "platform/core/window/message.h"
#include "platform/core/window/window_object.h"

namespace platform {
// Only records its arguments. The derived constructor makes the widget and passes it to
// AdoptWidget, and until then widget_ must not be used.
QtControlPeer::QtControlPeer(QtControlHost& window, const ControlDefinition& definition, Type type)
    : window_(window), definition_(definition), type_(type) {}

QtControlPeer::~QtControlPeer() = default;

// The length is passed along, so zero bytes inside the text survive, and the result owns its copy.
QByteArray QtControlPeer::ToBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string QtControlPeer::FromBytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// isPlaced means the caller has already set the geometry, as the combo box does because its
// template height includes the dropped list.
void QtControlPeer::AdoptWidget(QWidget* widget, bool isPlaced) {
  widget_ = widget;
  if (!isPlaced) {
    widget_->setGeometry(definition_.rect.x, definition_.rect.y, definition_.rect.width,
                         definition_.rect.height);
  }
  widget_->setEnabled((definition_.style & WS_DISABLED) == 0);
  widget_->setVisible((definition_.style & WS_VISIBLE) != 0);
  WatchWidget(widget_);
}

void QtControlPeer::WatchWidget(QWidget* widget) { widget->installEventFilter(this); }

bool QtControlPeer::CanTakeFocus() const {
  if (type_ == Type::Static || type_ == Type::Icon || type_ == Type::GroupBox) {
    return false;
  }
  // isHidden asks about the control's own flag, so a control whose window is not shown yet still
  // counts; isVisible would refuse it.
  return widget_->isEnabled() && !widget_->isHidden();
}

bool QtControlPeer::WantsArrows() const {
  return type_ == Type::Edit || type_ == Type::ListBox || type_ == Type::ComboBox;
}

NavigationControl QtControlPeer::NavigationEntry() const {
  NavigationControl view;
  view.id = Id();
  view.style = Style();
  view.canTakeFocus = CanTakeFocus();
  view.isPushButton = type_ == Type::PushButton;
  view.isDefaultPushButton = IsDefaultPushButton();
  view.isRadioButton = type_ == Type::RadioButton;
  view.isAutoRadioButton = IsAutoRadio();
  view.isEditField = HasEditField();
  return view;
}

// Null detaches the object, after which no message is delivered. The palette and cursor changes of
// an earlier binding stay.
void QtControlPeer::Bind(WindowObject* object) {
  object_ = object;
  if (object_ != nullptr) {
    ApplyBoundResponses();
  }
}

void QtControlPeer::ApplyBoundResponses() {
  if (object_->HasMessageResponse(WM_SETFOCUS)) {
    // The standard focus processing is what shows the caret and the
    // highlighted selection; without it neither shows.
    QPalette palette = widget_->palette();
    // Selected text gets the colours of ordinary text, so a selection still exists but cannot be
    // seen.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
      palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    widget_->setPalette(palette);
    ApplyBoundResponse(WM_SETFOCUS);
  }
  if (object_->HasMessageResponse(WM_SETCURSOR)) {
    // The pointer keeps the window's arrow over the control.
    widget_->setCursor(Qt::ArrowCursor);
    ApplyBoundResponse(WM_SETCURSOR);
  }
}

void QtControlPeer::Notify(int code) { window_.SendCommand(definition_.id, code, true); }

bool QtControlPeer::eventFilter(QObject* watched, QEvent* event) {
  const bool isFocusChange = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
  // A combo box has both itself and its inner field watched, so the comparison keeps one focus
  // change from counting twice.
  if (isFocusChange && watched == FocusWidget()) {
    window_.ShowDefaultButton();
  }
  if (event->type() == QEvent::FocusIn && watched == FocusWidget() && object_ != nullptr) {
    Message message;
    message.number = WM_SETFOCUS;
    // Object and answer are read before delivery, since a handler may unbind this control through
    // Release.
    WindowObject* object = object_;
    const bool isBound = object->HasMessageResponse(WM_SETFOCUS);
    DeliverMessage(*object, message);
    // A bound response replaces the standard processing.
    if (isBound) {
      // True stops the event here: neither FilterEvent nor the widget's own focus handling sees
      // it.
      return true;
    }
  }
  // Sent once as the pointer enters the outer widget, not for each move; the event then goes on as
  // usual.
  if (event->type() == QEvent::Enter && object_ != nullptr && watched == widget_) {
    Message message;
    message.number = WM_SETCURSOR;
    DeliverMessage(*object_, message);
  }
  return FilterEvent(watched, event);
}

std::vector<std::string> QtControlPeer::Entries() const {
  std::vector<std::string> entries;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    entries.push_back(GetString(i).value_or(std::string()));
  }
  return entries;
}

void QtControlPeer::SetText(std::string_view text) {
  // The exact bytes are kept apart from the shown title, because decoding replaces invalid UTF-8.
  title_ = std::string(text);
  ShowTitle(QString::fromUtf8(ToBytes(text)));
}

void QtControlPeer::Show(int showCommand) { widget_->setVisible(showCommand != SW_HIDE); }

bool QtControlPeer::IsVisible() const { return widget_->isVisible(); }

void QtControlPeer::SetFocus() {
  if (!widget_->window()->isActiveWindow()) {
    window_.Activate();
  }
  FocusWidget()->setFocus(Qt::OtherFocusReason);
  // Asked for here too, since Qt sends no focus event when the widget already has the focus.
  window_.ShowDefaultButton();
}

void QtControlPeer::Release() {
  // Unbound first, so events set off by hiding find no object to deliver to.
  Bind(nullptr);
  widget_->hide();
}

int QtControlPeer::AddString(std::string_view text) {
  int index = GetCount();
  if (SortsEntries()) {
    // Entries sort ignoring the case of ASCII letters, as lower case.
    index = 0;
    // Stops at the first entry that sorts after the text, so equals keep their order of arrival:
    // "b" added to "a", "B", "c" gets index 2.
    while (index < GetCount() && !LessIgnoringAsciiCase(text, *GetString(index))) {
      ++index;
    }
  }
  return InsertString(text, index);
}

}  // namespace platform
