#pragma once
// The dialog manager: Tab, the arrow keys, Enter, Escape and Alt in the
// program's windows, and what a window blocked by a modal run does with input.

#include <QObject>

class QKeyEvent;
class QWidget;

namespace platform {

class QtWindowPeer;
class WindowPeer;

class QtDialogManager : public QObject {
 public:
  // The one manager, watching every event of the application.
  static QtDialogManager& Instance();

  // Whether a window takes no input because a modal run that it owns is
  // under way (it is not disabled: its controls keep their look).
  static bool IsBlocked(const QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtDialogManager() = default;
  // Brings forward, restored and active, the window that takes input in
  // place of a blocked one.
  static void BringForward(WindowPeer* window);
  bool HandleKey(QtWindowPeer& window, QKeyEvent& key);
  void MoveTab(QtWindowPeer& window, bool isBackward);
  void MoveInGroup(QtWindowPeer& window, bool isBackward);
  void PressEnter(QtWindowPeer& window);
  void PressEscape(QtWindowPeer& window);
};

}  // namespace platform
