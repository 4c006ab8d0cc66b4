// The dialog manager's keys, mapped to its rules (dialog_navigation.h) and
// applied to the widgets, and the modal blocking of owners.

#include "platform/qt/qt_dialog_manager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "platform/core/window/dialog_navigation.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/windows_constants.h"
#include "platform/qt/qt_message_box_peer.h"
#include "platform/qt/qt_window_peer.h"

namespace platform {
namespace {

// The top-level widget of a dialog window or a message box, or null.
QWidget* TopLevelWidgetOf(WindowPeer* peer) {
  if (auto* window = dynamic_cast<QtWindowPeer*>(peer)) {
    return window->Widget();
  }
  if (auto* box = dynamic_cast<QtMessageBoxPeer*>(peer)) {
    return box->Box();
  }
  return nullptr;
}

}  // namespace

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

bool QtDialogManager::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) {
    return false;
  }
  auto* widget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
      return IsBlocked(widget->window());
    case QEvent::Close:
      if (IsBlocked(widget->window()) && widget->isWindow()) {
        event->ignore();
        return true;
      }
      return false;
    case QEvent::WindowActivate:
      if (IsBlocked(widget->window())) {
        // The owner's modal window comes to the front instead.
        if (QWidget* modal = TopLevelWidgetOf(ModalWindowOwnedBy(QtWindowPeer::OfWidget(widget)))) {
          QPointer<QWidget> dialog = modal;
          QTimer::singleShot(0, dialog, [dialog] {
            dialog->raise();
            dialog->activateWindow();
          });
        }
      }
      return false;
    case QEvent::KeyPress: {
      if (IsBlocked(widget->window())) {
        return true;
      }
      QtWindowPeer* window = QtWindowPeer::OfWidget(widget);
      if (window == nullptr) {
        return false;
      }
      return HandleKey(*window, *static_cast<QKeyEvent*>(event));
    }
    default:
      return false;
  }
}

bool QtDialogManager::HandleKey(QtWindowPeer& window, QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers =
      key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (modifiers != Qt::NoModifier) {
    return false;
  }
  QtControlPeer* focused = window.FocusedControl();
  switch (key.key()) {
    case Qt::Key_Tab:
      MoveTab(window, (key.modifiers() & Qt::ShiftModifier) != 0);
      return true;
    case Qt::Key_Backtab:
      MoveTab(window, true);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right:
      if (focused != nullptr && focused->WantsArrows()) {
        return false;
      }
      MoveInGroup(window, key.key() == Qt::Key_Up || key.key() == Qt::Key_Left);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A multi-line edit that can be typed into takes Enter as a line break.
      if (focused != nullptr && focused->IsMultilineEdit() && !focused->IsReadOnly()) {
        return false;
      }
      PressEnter(window);
      return true;
    case Qt::Key_Escape:
      PressEscape(window);
      return true;
    default:
      return false;
  }
}

namespace {

std::optional<std::size_t> FocusedIndex(const QtWindowPeer& window) {
  return window.IndexOf(window.FocusedControl());
}

// Clicks the control, or sends the command, that a key's rule names.
void Apply(QtWindowPeer& window, const DialogKeyAction& action) {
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
  window.FocusControl(move->index, Qt::OtherFocusReason);
  if (move->choosesRadioButton) {
    window.Controls()[move->index]->Click();
  }
}

void QtDialogManager::PressEnter(QtWindowPeer& window) {
  Apply(window, EnterAction(window.NavigationView(), FocusedIndex(window)));
}

void QtDialogManager::PressEscape(QtWindowPeer& window) {
  Apply(window, EscapeAction(window.NavigationView()));
}

}  // namespace platform
