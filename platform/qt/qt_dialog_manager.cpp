// The dialog manager's keys, mapped to its rules (dialog_navigation.h) and
// applied to the widgets, and the modal blocking of owners.

#include "platform/qt/qt_dialog_manager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "platform/core/window/dialog_input.h"
#include "platform/core/window/dialog_navigation.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/windows_constants.h"
#include "platform/qt/qt_message_box_peer.h"
#include "platform/qt/qt_window_peer.h"

namespace platform {
namespace {

// The top-level widget of a dialog window or a message box, or null.
QWidget* TopLevelWidgetOf(WindowPeer* peer) {
  // Each cast yields null for a peer of another kind and for a null peer, so both fall through to
  // the final null.
  if (auto* window = dynamic_cast<QtWindowPeer*>(peer)) {
    return window->Widget();
  }
  if (auto* box = dynamic_cast<QtMessageBoxPeer*>(peer)) {
    return box->Box();
  }
  return nullptr;
}

}  // namespace

// Made on first use and never deleted. The filter is installed on the application object, so
// QApplication must exist before the first call. An application filter sees an event before the
// receiving object and that object's own filters do.
QtDialogManager& QtDialogManager::Instance() {
  static QtDialogManager* manager = [] {
    auto* m = new QtDialogManager;
    qApp->installEventFilter(m);
    return m;
  }();
  return *manager;
}

bool QtDialogManager::IsBlocked(const QWidget* window) {
  return window != nullptr && IsBlockedByModalRun(QtWindowPeer::OfWidget(window));
}

namespace {

// The program's window that a window-system window shows, or null.
QtWindowPeer* PeerOfWindow(const QObject* handle) {
  // The handle passed in is never null, so a peer whose widget has no window-system window yet
  // cannot match.
  for (QtWindowPeer* peer : QtWindowPeer::All()) {
    if (static_cast<const QObject*>(peer->Widget()->windowHandle()) == handle) {
      return peer;
    }
  }
  return nullptr;
}

// The kind of input an event is, when a blocked window has a rule for it.
std::optional<WindowInput> InputOf(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return WindowInput::Pointer;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt offers a key as a shortcut before it delivers the key press, so both shortcut events
    // count as keys. Otherwise a blocked window could still react to an accelerator.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
      return WindowInput::Key;
    case QEvent::ContextMenu:
      return WindowInput::ContextMenu;
    case QEvent::Close:
      return WindowInput::Close;
    case QEvent::WindowActivate:
      return WindowInput::Activation;
    // Painting, timers, resizing and other events have no rule, so a blocked window goes on
    // drawing itself.
    default:
      return std::nullopt;
  }
}

}  // namespace

void QtDialogManager::BringForward(WindowPeer* window) {
  // The pointer is guarded because the work below runs later, when the widget may be gone.
  QPointer<QWidget> shown = TopLevelWidgetOf(WindowTakingInputFor(window));
  if (shown == nullptr) {
    return;
  }
  // The work waits for the event loop, so the activation that led here finishes first. With the
  // widget as the timer's context, Qt drops the call if the widget is destroyed before then.
  QTimer::singleShot(0, shown, [shown] {
    if (shown->isMinimized()) {
      // Only the minimized bit is cleared: a window that was maximized before it was minimized
      // comes back maximized.
      shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
  });
}

bool QtDialogManager::eventFilter(QObject* watched, QEvent* event) {
  const std::optional<WindowInput> input = InputOf(*event);
  if (!input) {
    return false;
  }
  if (!watched->isWidgetType()) {
    // The window system's window gets the pointer before its widgets, and Qt
    // moves the focus to the widget under a press before any filter sees the
    // widget's event: a blocked window drops it here.
    if (*input != WindowInput::Pointer && *input != WindowInput::Key) {
      // Close, activation and context menu events go on to the widget, where the branches below
      // can refuse them or bring the modal window forward.
      return false;
    }
    QtWindowPeer* window = PeerOfWindow(watched);
    return window != nullptr && IsBlockedByModalRun(window) &&
           AnswerBlockedInput(*input) == BlockedAnswer::Drop;
  }
  auto* widget = static_cast<QWidget*>(watched);
  QtWindowPeer* window = QtWindowPeer::OfWidget(widget);
  if (window != nullptr && IsBlockedByModalRun(window)) {
    switch (AnswerBlockedInput(*input)) {
      case BlockedAnswer::Drop:
        return true;
      case BlockedAnswer::Refuse:
        // Only the top-level widget's own event is refused; one sent to a child goes on to that
        // child.
        if (!widget->isWindow()) {
          return false;
        }
        // Returning true merely stops delivery. A close event starts out accepted, so it must also
        // be ignored for the window to stay open.
        event->ignore();
        return true;
      case BlockedAnswer::BringModalForward:
        BringForward(window);
        // The blocked window still receives its activation; the other window comes forward
        // afterwards, from the timer.
        return false;
    }
  }
  // Past this point only key presses matter. A release is never mapped to a dialog key, so one
  // stroke acts once.
  if (window == nullptr || event->type() != QEvent::KeyPress) {
    return false;
  }
  return HandleKey(*window, *static_cast<QKeyEvent*>(event));
}

namespace {

DialogKey DialogKeyOf(int key) {
  switch (key) {
    case Qt::Key_Tab:
      return DialogKey::Tab;
    case Qt::Key_Backtab:
      return DialogKey::Backtab;
    case Qt::Key_Up:
      return DialogKey::Up;
    case Qt::Key_Down:
      return DialogKey::Down;
    case Qt::Key_Left:
      return DialogKey::Left;
    case Qt::Key_Right:
      return DialogKey::Right;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return DialogKey::Enter;
    case Qt::Key_Escape:
      return DialogKey::Escape;
    case Qt::Key_F4:
      return DialogKey::F4;
    default:
      return DialogKey::Other;
  }
}

}  // namespace

// True consumes the key, false lets the focused widget have it.
bool QtDialogManager::HandleKey(QtWindowPeer& window, QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  KeyStroke stroke;
  stroke.key = DialogKeyOf(key.key());
  stroke.isShift = (modifiers & Qt::ShiftModifier) != 0;
  stroke.isControl = (modifiers & Qt::ControlModifier) != 0;
  stroke.isAlt = (modifiers & Qt::AltModifier) != 0;
  stroke.isMeta = (modifiers & Qt::MetaModifier) != 0;
  // The emptiness test must come first, since front() needs a character. A control character such
  // as U+0003 is not printable, so it does not count as typing.
  stroke.typesCharacter = !key.text().isEmpty() && key.text().front().isPrint();
  QtControlPeer* focused = window.FocusedControl();
  KeyTarget target;
  // Without a focused control the target keeps its default values.
  if (focused != nullptr) {
    target.wantsArrows = focused->WantsArrows();
    // A read-only multi-line edit does not claim Enter, since it could not insert a line break.
    target.takesEnter = focused->IsMultilineEdit() && !focused->IsReadOnly();
  }
  switch (AnswerKey(stroke, target)) {
    case KeyAnswer::ToControl:
      return false;
    case KeyAnswer::NextTabStop:
      MoveTab(window, false);
      return true;
    case KeyAnswer::PreviousTabStop:
      MoveTab(window, true);
      return true;
    case KeyAnswer::NextInGroup:
      MoveInGroup(window, false);
      return true;
    case KeyAnswer::PreviousInGroup:
      MoveInGroup(window, true);
      return true;
    case KeyAnswer::Enter:
      PressEnter(window);
      return true;
    case KeyAnswer::Escape:
      PressEscape(window);
      return true;
    case KeyAnswer::CloseWindow:
      window.HandleClose();
      return true;
    // Unlike ToControl, this swallows the key: neither the dialog nor the control acts on it.
    case KeyAnswer::Nothing:
      return true;
  }
  return false;
}

namespace {

std::optional<std::size_t> FocusedIndex(const QtWindowPeer& window) {
  return window.IndexOf(window.FocusedControl());
}

// Clicks the control, or sends the command, that a key's rule names.
void Apply(QtWindowPeer& window, const DialogKeyAction& action) {
  // The index is read only for a click and the command id only for a command. The index counts in
  // the order of Controls(), which the navigation view must share.
  if (action.kind == DialogKeyAction::Kind::Click) {
    window.Controls()[action.index]->Click();
  } else {
    window.SendCommand(action.commandId, BN_CLICKED, action.fromControl);
  }
}

}  // namespace

void QtDialogManager::MoveTab(QtWindowPeer& window, bool isBackward) {
  const std::optional<std::size_t> next =
      NextTabStop(window.NavigationView(), FocusedIndex(window),
                  isBackward ? Direction::Backward : Direction::Forward);
  // With no tab stop to go to, the focus stays put, yet HandleKey still consumes the key. The
  // reason matters to edit fields: QtEditField restores a saved selection for any reason but these
  // two.
  if (next) {
    window.FocusControl(*next, isBackward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  }
}

void QtDialogManager::MoveInGroup(QtWindowPeer& window, bool isBackward) {
  const std::optional<GroupMove> move =
      NextInGroup(window.NavigationView(), FocusedIndex(window),
                  isBackward ? Direction::Backward : Direction::Forward);
  if (!move) {
    return;
  }
  // The focus moves before the click, so the radio button already has it when its click is
  // handled. As this is not a Tab reason, an edit field reached this way gets its saved selection
  // back.
  window.FocusControl(move->index, Qt::OtherFocusReason);
  if (move->choosesRadioButton) {
    window.Controls()[move->index]->Click();
  }
}

void QtDialogManager::PressEnter(QtWindowPeer& window) {
  Apply(window, EnterAction(window.NavigationView(), FocusedIndex(window)));
}

// Unlike Enter, Escape does not depend on which control has the focus.
void QtDialogManager::PressEscape(QtWindowPeer& window) {
  Apply(window, EscapeAction(window.NavigationView()));
}

}  // namespace platform
