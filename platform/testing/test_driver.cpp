// The test driver: user actions as Qt events, and readings of what shows.

#include "platform/testing/test_driver.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWindow>
#include <deque>

#include "platform/core/window/application.h"
#include "platform/core/window/dialog.h"
#include "platform/core/window/dispatch_scope.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/window_object.h"
#include "platform/qt/qt_window_peer.h"
#include "platform/qt/qt_window_services.h"

namespace platform {
namespace {

// Turns test steps into Qt mouse, key and drag events, and reads back what the widgets show. A
// window and a control id are resolved to a Qt widget through PeerOf and ControlOf; a failed
// lookup gives a neutral value or no action, not an error. Events are sent synchronously, so the
// program's handlers run inside the call and may destroy the widget being driven. Message boxes
// and modal dialogs block the step that opens them, so AnswerMessageBoxes and WhenModal must be
// called before that step. Those two share the queues below with later timer callbacks.
std::vector<MessageBoxRecord> answeredBoxes;
// Actions waiting for a modal dialog, in the order WhenModal received them; each dialog that
// starts takes the front one.
std::deque<std::function<void(WindowObject&)>> modalActions;

QtWindowPeer* PeerOf(const WindowObject& window) {
  // The cast gives null both for a window without a peer and for a peer of another kind, so
  // callers test one condition.
  return dynamic_cast<QtWindowPeer*>(window.Peer());
}

QtControlPeer* ControlOf(const WindowObject& window, int controlId) {
  QtWindowPeer* peer = PeerOf(window);
  return peer != nullptr ? peer->ControlWithId(controlId) : nullptr;
}

// Mouse events go to the window, as the window system delivers them, so that
// Qt finds the widget under the pointer and gives it the focus on a press.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint position,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Qt's buttons value is the state after the event: a release no longer holds the left button,
  // while a press or double-click does.
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QWidget* top = widget->window();
  const QPointF global(widget->mapToGlobal(position));
  // The handle is null until the native window exists. The event then goes straight to the widget,
  // with the position in the widget's own coordinates.
  if (QWindow* handle = top->windowHandle()) {
    // The window expects its own coordinates: a click at (5, 5) in a button placed at (100, 40) is
    // sent as (105, 45).
    const QPointF local(widget->mapTo(top, position));
    QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(handle, &event);
    return;
  }
  QMouseEvent event(type, QPointF(position), global, Qt::LeftButton, buttons, modifiers);
  QApplication::sendEvent(widget, &event);
}

// Where the mouse clicks a button: on its indicator and label for radio
// buttons and check boxes, in the middle for push buttons.
QPoint ClickPoint(QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  // initFrom fills in only the general widget state, so the text is added by hand; a style may
  // size the clickable area from it.
  option.text = button->text();
  // A radio button or check box reacts only inside its click rectangle. The middle of a wide one
  // with a short label can lie outside that area, and a click there would do nothing.
  if (qobject_cast<QRadioButton*>(button) != nullptr) {
    return button->style()
        ->subElementRect(QStyle::SE_RadioButtonClickRect, &option, button)
        .center();
  }
  if (qobject_cast<QCheckBox*>(button) != nullptr) {
    return button->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, button).center();
  }
  return button->rect().center();
}

void SendKey(QPointer<QWidget> target, int key, Qt::KeyboardModifiers modifiers,
             const QString& text) {
  // The target must exist on entry, since it is tested only after the press. The QPointer turns
  // null if handling the press destroys the widget, and the release is then dropped.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target.data(), &press);
  // The key may have closed the window.
  if (target.isNull()) {
    return;
  }
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target.data(), &release);
}

QWidget* KeyTarget(const WindowObject& window) {
  QtWindowPeer* peer = PeerOf(window);
  if (peer == nullptr) {
    return nullptr;
  }
  // Qt remembers the focus widget of a window even while the window is not active, so keys find
  // their control without real activation. With no such widget the window itself gets the key.
  QWidget* focus = peer->Widget()->focusWidget();
  return focus != nullptr ? focus : peer->Widget();
}

}  // namespace

namespace test_driver {

std::vector<WindowObject*> TopLevelWindows() {
  std::vector<WindowObject*> windows;
  for (QtWindowPeer* peer : QtWindowPeer::All()) {
    if (peer->Object() != nullptr && peer->Widget()->isVisible()) {
      windows.push_back(peer->Object());
    }
  }
  return windows;
}

WindowObject* FindWindow(std::string_view caption) {
  for (WindowObject* window : TopLevelWindows()) {
    // The caption must match exactly; among windows with equal captions the first in
    // TopLevelWindows order wins.
    if (window->GetCaption() == caption) {
      return window;
    }
  }
  return nullptr;
}

int FocusedControlId(const WindowObject& window) {
  QtWindowPeer* peer = PeerOf(window);
  if (peer == nullptr) {
    return 0;
  }
  QtControlPeer* control = peer->FocusedControl();
  return control != nullptr ? control->Id() : 0;
}

void Click(WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  // Only real button widgets qualify; for a group box, an edit or a list the cast gives null and
  // the click does nothing.
  auto* button = control != nullptr ? qobject_cast<QAbstractButton*>(control->Widget()) : nullptr;
  if (button == nullptr) {
    return;
  }
  // Handling the press may delete the button, so the raw pointer is used for the release only
  // while this guard is still set.
  QPointer<QAbstractButton> target = button;
  const QPoint point = ClickPoint(button);
  SendMouse(button, QEvent::MouseButtonPress, point);
  if (target != nullptr) {
    SendMouse(button, QEvent::MouseButtonRelease, point);
  }
}

namespace {

void ClickList(WindowObject& window, int controlId, int index, bool isDouble,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QtControlPeer* control = ControlOf(window, controlId);
  auto* list = control != nullptr ? qobject_cast<QListWidget*>(control->Widget()) : nullptr;
  // An index outside the list sends no event at all, so the selection stays as it was.
  if (list == nullptr || index < 0 || index >= list->count()) {
    return;
  }
  // Scrolling comes first so that the entry's rectangle overlaps the viewport, whose coordinates
  // it uses. With a viewport 100 pixels wide and an entry 300 wide starting at 0, the click lands
  // at x 49, not at 149, which would miss the viewport.
  list->scrollToItem(list->item(index));
  QPointer<QWidget> viewport = list->viewport();
  // The visible part of the entry: the centre of a long entry may lie past
  // the right edge of the list.
  const QPoint point =
      list->visualItemRect(list->item(index)).intersected(list->viewport()->rect()).center();
  SendMouse(viewport, QEvent::MouseButtonPress, point, modifiers);
  if (viewport != nullptr) {
    SendMouse(viewport, QEvent::MouseButtonRelease, point, modifiers);
  }
  if (!isDouble) {
    return;
  }
  // A double-click is a click followed by the second press.
  if (viewport != nullptr) {
    // The full sequence is press, release, double-click, release. The viewport is tested before
    // each later event because any of them may close the window.
    SendMouse(viewport, QEvent::MouseButtonDblClick, point);
  }
  if (viewport != nullptr) {
    SendMouse(viewport, QEvent::MouseButtonRelease, point);
  }
}

}  // namespace

void ClickListEntry(WindowObject& window, int controlId, int index, HeldKeys held) {
  ClickList(window, controlId, index, false,
            held == HeldKeys::Control ? Qt::ControlModifier : Qt::NoModifier);
}

void DoubleClickListEntry(WindowObject& window, int controlId, int index) {
  ClickList(window, controlId, index, true);
}

void Type(WindowObject& window, int controlId, std::string_view text) {
  QtControlPeer* control = ControlOf(window, controlId);
  if (control == nullptr) {
    return;
  }
  control->SetFocus();
  // For a combo box this is its edit field, not the combo box itself.
  QPointer<QWidget> target = control->FocusWidget();
  const QString typed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Splitting by code point keeps a character outside the basic plane whole: U+1F600 takes two
  // QChars but arrives as one key event, not as two broken halves.
  for (const uint codePoint : typed.toUcs4()) {
    // A key may have closed the window; the rest of the text is then dropped.
    if (target == nullptr) {
      return;
    }
    const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
    // The key code is 0 and only the text counts, so handlers that look for a particular key do
    // not see typed characters. PressKey sends real key codes.
    SendKey(target, 0, Qt::NoModifier, one);
  }
}

void Paste(WindowObject& window, int controlId, std::string_view text) {
  QtControlPeer* control = ControlOf(window, controlId);
  if (control == nullptr) {
    return;
  }
  control->SetFocus();
  QPointer<QWidget> target = control->FocusWidget();
  // This replaces the clipboard's contents and does not restore them. The field reads the text
  // from there when it handles Ctrl+V.
  QApplication::clipboard()->setText(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  SendKey(target, Qt::Key_V, Qt::ControlModifier, QString());
}

void Drop(WindowObject& window, int controlId, std::string_view text) {
  QtControlPeer* control = ControlOf(window, controlId);
  if (control == nullptr) {
    return;
  }
  // A multi-line field takes drops on its viewport; a combo box on its field.
  QWidget* target = control->Widget();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
    target = area->viewport();
  }
  if (auto* combo = qobject_cast<QComboBox*>(target); combo != nullptr && combo->lineEdit()) {
    target = combo->lineEdit();
  }
  QMimeData data;
  data.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // A point near the bottom right corner, such as (117, 17) in a field of 120 by 20, resolves to
  // the position after the last character when the shown text ends before it.
  const QPointF point(target->width() - 3, target->height() - 3);
  // Enter, move and drop must come in this order, because Qt delivers the later two to the widget
  // that accepted the enter. The events only borrow the data, which lives on the stack until all
  // three have been handled.
  QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

void PressKey(WindowObject& window, Key key) {
  // The key follows the window's current focus, so a test that means a certain control must have
  // focused it first.
  QPointer<QWidget> target = KeyTarget(window);
  if (target == nullptr) {
    return;
  }
  switch (key) {
    case Key::Enter:
      SendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      break;
    case Key::Escape:
      SendKey(target, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)));
      break;
    case Key::Tab:
      SendKey(target, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
      break;
    case Key::BackTab:
      // Qt reports Shift+Tab as its own key code with Shift still held, not as Tab with a
      // modifier.
      SendKey(target, Qt::Key_Backtab, Qt::ShiftModifier, QString());
      break;
    case Key::Up:
      SendKey(target, Qt::Key_Up, Qt::NoModifier, QString());
      break;
    case Key::Down:
      SendKey(target, Qt::Key_Down, Qt::NoModifier, QString());
      break;
    case Key::Left:
      SendKey(target, Qt::Key_Left, Qt::NoModifier, QString());
      break;
    case Key::Right:
      SendKey(target, Qt::Key_Right, Qt::NoModifier, QString());
      break;
    case Key::Space:
      SendKey(target, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      break;
    case Key::AltF:
      // The X server's keyboard gives Alt+F the text of F.
      SendKey(target, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
      break;
    case Key::AltF4:
      SendKey(target, Qt::Key_F4, Qt::AltModifier, QString());
      break;
  }
}

void CloseFromSystemMenu(WindowObject& window) {
  if (QtWindowPeer* peer = PeerOf(window)) {
    // close() sends a close event that the window may refuse, so the window can still be open
    // afterwards.
    peer->Widget()->close();
  }
}

std::string ControlText(const WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  return control != nullptr ? control->GetText() : std::string();
}

std::vector<std::string> ListEntries(const WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  return control != nullptr ? control->Entries() : std::vector<std::string>();
}

int SelectedIndex(const WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  // The value -1 also stands for a control that was not found.
  return control != nullptr ? control->GetSelIndex() : -1;
}

bool IsChecked(const WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  // Any state other than BF_CHECKED reads as false, and so does a missing control.
  return control != nullptr && control->GetCheck() == BF_CHECKED;
}

std::string Caption(const WindowObject& window) { return window.GetCaption(); }

std::pair<int, int> Selection(const WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  return control != nullptr ? control->GetSelection() : std::pair<int, int>{0, 0};
}

void AnswerMessageBoxes() {
  SetMessageBoxObserver([](QMessageBox& box, const MessageBoxRecord& record) {
    // The record is copied into the callback because the reference need not outlive the observer
    // call. The box is both the timer's context and guarded by a pointer, so a box destroyed early
    // is neither answered nor recorded.
    QPointer<QMessageBox> shown = &box;
    // The box runs its own loop once shown; the answer comes from inside it.
    QTimer::singleShot(0, &box, [shown, record] {
      if (shown == nullptr) {
        return;
      }
      answeredBoxes.push_back(record);
      if (QAbstractButton* ok = shown->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        // A box without an OK button is closed by accepting it, so that its loop still ends.
        shown->accept();
      }
    });
  });
}

std::vector<MessageBoxRecord> TakeMessageBoxes() {
  std::vector<MessageBoxRecord> boxes;
  // The swap hands over the records and empties the store in one step, so a second call reports
  // only newer boxes.
  boxes.swap(answeredBoxes);
  return boxes;
}

void WhenModal(std::function<void(WindowObject& dialog)> action) {
  modalActions.push_back(std::move(action));
  // Each call installs the same observer again; what counts is the queue. After two calls with A
  // and B, the first dialog gets A, and a dialog opened by A gets B. With an empty queue a dialog
  // runs untouched.
  SetModalObserver([](Dialog& dialog) {
    if (modalActions.empty()) {
      return;
    }
    auto next = std::move(modalActions.front());
    // The action leaves the queue before it runs, so a nested dialog cannot take it again.
    modalActions.pop_front();
    QPointer<QWidget> widget;
    if (auto* peer = dynamic_cast<QtWindowPeer*>(dialog.Peer())) {
      widget = peer->Widget();
    }
    Dialog* target = &dialog;
    // The action runs inside the dialog's own loop, as the user's actions would.
    QTimer::singleShot(0, qApp, [next, target, widget] {
      // The dialog pointer cannot tell whether its object still exists, so the widget and its peer
      // are checked before it is used. If they are gone the action is dropped, not kept for the
      // next dialog.
      if (widget == nullptr || QtWindowPeer::OfWidget(widget) == nullptr) {
        return;
      }
      next(*target);
    });
  });
}

void ProcessEvents() {
  QApplication::processEvents();
  // Qt's processEvents can leave deleteLater requests pending, so they are carried out explicitly.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // When this is called from inside a message handler, pending deletes wait, because an object
  // still on the call stack could be among them.
  if (!DispatchScope::IsDispatching()) {
    RunPendingDeletes();
  }
  // The deletes just run may have requested further deferred ones, so these are flushed again
  // before the after-dispatch work.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  RunAfterDispatchWork();
}

int BeepCount() { return BeepsSoFar(); }

// A zero timer fires only when events are processed, so this returns before the action runs.
// ProcessEvents or any running loop, a modal one included, will run it.
void Post(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

Cursor PointerShape(const WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  if (control == nullptr) {
    return Cursor::Arrow;
  }
  QWidget* widget = control->Widget();
  // A scrolling text shows its pointer over its viewport.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
    widget = area->viewport();
  }
  switch (widget->cursor().shape()) {
    case Qt::IBeamCursor:
      return Cursor::IBeam;
    case Qt::WaitCursor:
      return Cursor::Wait;
    // Any other shape is reported as an arrow, as is a missing control.
    default:
      return Cursor::Arrow;
  }
}

bool ShowsHighlight(const WindowObject& window, int controlId) {
  QtControlPeer* control = ControlOf(window, controlId);
  if (control == nullptr) {
    return false;
  }
  // Only the exact highlight colour of the active palette counts. A selection painted in a
  // different inactive colour gives false, while a single matching pixel is enough for true.
  const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
  const QImage image = control->Widget()->grab().toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == highlight) {
        return true;
      }
    }
  }
  return false;
}

namespace {

// Whether a control's text, as its widget draws it, stays inside the widget.
bool TextFitsControl(const QtControlPeer& control) {
  QWidget* widget = control.Widget();
  const QFontMetrics metrics(widget->font());
  switch (control.GetType()) {
    case QtControlPeer::Type::PushButton:
    case QtControlPeer::Type::RadioButton:
    case QtControlPeer::Type::CheckBox: {
      auto* button = static_cast<QAbstractButton*>(widget);
      // Without a label nothing can be clipped, though the size hint would still ask for room.
      if (button->text().isEmpty()) {
        return true;
      }
      // The size the style asks for, with the label's text on one line.
      const QSize wanted = button->sizeHint();
      // A title 60 pixels wide needs a push button of at least 64. Radio buttons and check boxes
      // use the size hint's width instead, as it includes the indicator beside the label.
      if (qobject_cast<QPushButton*>(button) != nullptr) {
        // Push buttons ask for margins beyond the text; the text itself must fit.
        return metrics.horizontalAdvance(button->text()) + 4 <= button->width() &&
               metrics.height() <= button->height();
      }
      return wanted.width() <= button->width() && metrics.height() <= button->height();
    }
    case QtControlPeer::Type::GroupBox: {
      auto* group = static_cast<QGroupBox*>(widget);
      return group->title().isEmpty() || group->minimumSizeHint().width() <= group->width();
    }
    case QtControlPeer::Type::Static: {
      auto* label = static_cast<QLabel*>(widget);
      if (label->text().isEmpty()) {
        return true;
      }
      // The text is wrapped at the label's width with ample height, so the result shows the height
      // it needs. Two lines of 16 pixels need 32 and do not fit a label 16 high; a single word
      // wider than the label fails on width.
      const QRect needed = metrics.boundingRect(
          QRect(0, 0, label->width(), 10000),
          static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
      return needed.width() <= label->width() && needed.height() <= label->height();
    }
    case QtControlPeer::Type::Edit: {
      if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // Only the height is judged, so a text longer than the field is not reported.
        return metrics.height() <= line->height();
      }
      auto* text = static_cast<QPlainTextEdit*>(widget);
      // A text that scrolls fits; one that does not scroll must show whole.
      if (text->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
        return true;
      }
      // A plain text document gives its height in lines, not pixels, hence the factor. Three lines
      // at a spacing of 15 need 45, which a viewport 44 high still passes through the one pixel of
      // tolerance.
      return text->document()->size().height() * metrics.lineSpacing() <=
             text->viewport()->height() + 1;
    }
    // Lists, combo boxes and icons are not measured and count as fitting.
    default:
      return true;
  }
}

}  // namespace

std::vector<int> ControlsWithClippedText(const WindowObject& window) {
  std::vector<int> clipped;
  QtWindowPeer* peer = PeerOf(window);
  if (peer == nullptr) {
    // An empty result therefore means either no clipped text or a window without a peer.
    return clipped;
  }
  for (const auto& control : peer->Controls()) {
    if (!TextFitsControl(*control)) {
      clipped.push_back(control->Id());
    }
  }
  return clipped;
}

bool SaveImage(const WindowObject& window, int controlId, const std::string& path) {
  QWidget* widget = nullptr;
  if (controlId == 0) {
    if (QtWindowPeer* peer = PeerOf(window)) {
      widget = peer->Widget();
    }
  } else if (QtControlPeer* control = ControlOf(window, controlId)) {
    widget = control->Widget();
  }
  if (widget == nullptr) {
    return false;
  }
  // The picture is drawn from the widget, not copied from the screen, and is PNG whatever the
  // path's extension. A failed write also gives false.
  return widget->grab().save(QString::fromStdString(path), "PNG");
}

unsigned long NativeWindowId(const WindowObject& window) {
  QtWindowPeer* peer = PeerOf(window);
  // Asking Qt for the id creates the native window if it does not exist yet.
  return peer != nullptr ? static_cast<unsigned long>(peer->Widget()->winId()) : 0;
}

bool IsBlockedByModal(const WindowObject& window) {
  QtWindowPeer* peer = PeerOf(window);
  return peer != nullptr && IsBlockedByModalRun(peer);
}

}  // namespace test_driver
}  // namespace platform
