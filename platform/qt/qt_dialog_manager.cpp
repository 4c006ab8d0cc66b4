// The dialog manager's keys and the modal blocking of owners.

#include "platform/qt/qt_dialog_manager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

#include "platform/core/windows_constants.h"
#include "platform/qt/qt_window_peer.h"

namespace platform {

QtDialogManager& QtDialogManager::Instance() {
  static QtDialogManager* manager = [] {
    auto* m = new QtDialogManager;
    qApp->installEventFilter(m);
    return m;
  }();
  return *manager;
}

void QtDialogManager::BeginModal(QtWindowPeer& dialog, QWidget* owner) {
  modalRuns_.push_back(ModalRun{&dialog, dialog.Widget(), owner});
}

void QtDialogManager::EndModal(QtWindowPeer& dialog) {
  std::erase_if(modalRuns_, [&dialog](const ModalRun& run) { return run.dialog == &dialog; });
}

bool QtDialogManager::IsBlocked(const QWidget* window) const {
  if (window == nullptr) return false;
  return std::any_of(modalRuns_.begin(), modalRuns_.end(),
                     [window](const ModalRun& run) { return run.owner == window; });
}

bool QtDialogManager::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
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
        // The owner's modal dialog comes to the front instead.
        for (auto it = modalRuns_.rbegin(); it != modalRuns_.rend(); ++it) {
          if (it->owner == widget->window() && it->dialogWidget != nullptr) {
            QPointer<QWidget> dialog = it->dialogWidget;
            QTimer::singleShot(0, dialog, [dialog] {
              dialog->raise();
              dialog->activateWindow();
            });
            break;
          }
        }
      }
      return false;
    case QEvent::KeyPress: {
      if (IsBlocked(widget->window())) return true;
      QtWindowPeer* window = QtWindowPeer::OfWidget(widget);
      if (window == nullptr) return false;
      return HandleKey(*window, *static_cast<QKeyEvent*>(event));
    }
    default:
      return false;
  }
}

bool QtDialogManager::HandleKey(QtWindowPeer& window, QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers =
      key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (modifiers != Qt::NoModifier) return false;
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
      if (focused != nullptr && focused->WantsArrows()) return false;
      MoveInGroup(window, key.key() == Qt::Key_Up || key.key() == Qt::Key_Left);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A multi-line edit that can be typed into takes Enter as a line break.
      if (focused != nullptr && focused->IsMultilineEdit() && !focused->IsReadOnly()) return false;
      PressEnter(window);
      return true;
    case Qt::Key_Escape:
      PressEscape(window);
      return true;
    default:
      return false;
  }
}

void QtDialogManager::MoveTab(QtWindowPeer& window, bool isBackward) {
  const auto& controls = window.Controls();
  if (controls.empty()) return;
  const std::size_t count = controls.size();
  QtControlPeer* focused = window.FocusedControl();
  std::size_t start = isBackward ? 0 : count - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (controls[i].get() == focused) start = i;
  }
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t i = isBackward ? (start + count - step) % count : (start + step) % count;
    QtControlPeer& control = *controls[i];
    if ((control.Style() & WS_TABSTOP) == 0 || !control.CanTakeFocus()) continue;
    control.FocusWidget()->setFocus(isBackward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // Tabbing into an edit field selects its whole text.
    if (auto* line = qobject_cast<QLineEdit*>(control.FocusWidget())) line->selectAll();
    return;
  }
}

void QtDialogManager::MoveInGroup(QtWindowPeer& window, bool isBackward) {
  const auto& controls = window.Controls();
  QtControlPeer* focused = window.FocusedControl();
  std::size_t index = controls.size();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].get() == focused) index = i;
  }
  if (index == controls.size()) return;
  const auto [first, last] = window.GroupOf(index);
  const std::size_t size = last - first;
  for (std::size_t step = 1; step < size; ++step) {
    const std::size_t offset = index - first;
    const std::size_t i =
        first + (isBackward ? (offset + size - step) % size : (offset + step) % size);
    QtControlPeer& control = *controls[i];
    if (!control.CanTakeFocus()) continue;
    control.FocusWidget()->setFocus(Qt::OtherFocusReason);
    // Moving onto an automatic radio button chooses it.
    if (control.IsAutoRadio()) control.Click();
    return;
  }
}

void QtDialogManager::PressEnter(QtWindowPeer& window) {
  QtControlPeer* focused = window.FocusedControl();
  if (focused != nullptr && focused->GetType() == QtControlPeer::Type::PushButton) {
    focused->Click();
    return;
  }
  for (const auto& control : window.Controls()) {
    if (control->IsDefaultPushButton() && control->CanTakeFocus()) {
      control->Click();
      return;
    }
  }
  // The command comes from the control IDOK only if the window has one.
  QtControlPeer* ok = window.ControlWithId(IDOK);
  window.SendCommand(IDOK, BN_CLICKED, ok != nullptr);
}

void QtDialogManager::PressEscape(QtWindowPeer& window) {
  QtControlPeer* cancel = window.ControlWithId(IDCANCEL);
  window.SendCommand(IDCANCEL, BN_CLICKED, cancel != nullptr);
}

}  // namespace platform
