#pragma once
// The dialog manager: Tab, the arrow keys, Enter and Escape in the program's
// windows, and the blocking of a modal dialog's owner.

#include <QObject>
#include <QPointer>
#include <vector>

class QKeyEvent;
class QWidget;

namespace platform {

class QtWindowPeer;

class QtDialogManager : public QObject {
 public:
  // The one manager, watching every event of the application.
  static QtDialogManager& Instance();

  // A modal run of `dialog` starts or ends; while it runs, its owner's window
  // takes no input (it is not disabled: its controls keep their look).
  void BeginModal(QtWindowPeer& dialog, QWidget* owner);
  void EndModal(QtWindowPeer& dialog);
  // The same for a message box, which blocks its owner's window only.
  void BeginModal(QWidget& box, QWidget* owner);
  void EndModal(QWidget& box);
  // Whether a window takes no input because a modal dialog it owns runs.
  bool IsBlocked(const QWidget* window) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ModalRun {
    // The dialog's peer or the message box: what names the run.
    const void* run;
    QPointer<QWidget> dialogWidget;
    QPointer<QWidget> owner;
  };

  QtDialogManager() = default;
  bool HandleKey(QtWindowPeer& window, QKeyEvent& key);
  void MoveTab(QtWindowPeer& window, bool isBackward);
  void MoveInGroup(QtWindowPeer& window, bool isBackward);
  void PressEnter(QtWindowPeer& window);
  void PressEscape(QtWindowPeer& window);

  std::vector<ModalRun> modalRuns_;
};

}  // namespace platform
