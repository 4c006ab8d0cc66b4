#pragma once
// The Qt side of a dialog window or modal dialog: a top-level widget made
// from a template, its controls in template order, the commands they send,
// the owner relation and the hiding of owned windows while minimised.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/core/dialog_template.h"
#include "platform/core/window_class.h"
#include "platform/core/window_peer.h"
#include "platform/qt/qt_control_peer.h"

class QEventLoop;

namespace platform {

class QtWindowPeer;

// The top-level widget; it hands its close and state events to its peer.
class QtDialogWidget : public QWidget {
 public:
  explicit QtDialogWidget(QtWindowPeer* peer);
  // The peer, or null once the window was released.
  QtWindowPeer* Peer() const { return peer_; }
  void Detach() { peer_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QtWindowPeer* peer_;
};

class QtWindowPeer : public WindowPeer {
 public:
  // Makes the widget and the template's controls; `owner` is the owner's
  // widget (null for none).
  QtWindowPeer(WindowObject& object, const DialogTemplate& dialogTemplate,
               const WindowClass* windowClass, QtWindowPeer* owner);
  ~QtWindowPeer() override;

  // The peer of the window that a widget belongs to, or null.
  static QtWindowPeer* OfWidget(const QWidget* widget);
  // Every window not yet released, oldest first.
  static const std::vector<QtWindowPeer*>& All();

  WindowObject* Object() const { return object_; }
  QtDialogWidget* Widget() const { return widget_; }
  const DialogTemplate& Template() const { return template_; }
  const std::vector<std::unique_ptr<QtControlPeer>>& Controls() const { return controls_; }
  QtControlPeer* ControlWithId(int id) const;
  // The control that a widget belongs to (a combo box for its edit field), or null.
  QtControlPeer* ControlOfWidget(const QWidget* widget) const;
  // The control that has the window's focus, or null.
  QtControlPeer* FocusedControl() const;

  // Sends WM_COMMAND to the window object.
  void SendCommand(int id, int notifyCode, bool fromControl);
  // Auto radio buttons: checks one and unchecks the other radio buttons of its group.
  void CheckRadioInGroup(QtControlPeer& radio);
  // The index range [first, last) of the group that the control at `index` belongs to.
  std::pair<std::size_t, std::size_t> GroupOf(std::size_t index) const;
  // Gives the focus to the first control with a tab stop.
  void FocusFirstTabStop();
  void SetModalLoop(QEventLoop* loop) { modalLoop_ = loop; }

  // The window system asks to close the window (system menu, Alt+F4).
  void HandleClose();
  // The window was minimised or restored, by the program or the user.
  void HandleStateChange();

  // WindowPeer.
  void SetText(std::string_view text) override;
  std::string GetText() const override;
  void Show(int showCommand) override;
  bool IsMinimized() const override;
  bool IsVisible() const override;
  void SetFocus() override;
  void Release() override;
  WindowPeer* AttachControl(WindowObject& control) override;
  void EndModal(int result) override;

 private:
  QtControlPeer* AddControl(const ControlDefinition& definition);
  void HideOwnedWindows();
  void ShowOwnedWindows();

  WindowObject* object_;
  DialogTemplate template_;
  QtDialogWidget* widget_;
  std::vector<std::unique_ptr<QtControlPeer>> controls_;
  std::string caption_;
  QString shownCaption_;
  QEventLoop* modalLoop_ = nullptr;
  bool wasMinimized_ = false;
  // Owned windows that minimising hid, shown again on restore.
  std::vector<QPointer<QWidget>> hiddenOwned_;
};

}  // namespace platform
