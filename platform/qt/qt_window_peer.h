#pragma once
// The Qt side of a dialog window or modal dialog: a top-level widget made
// from a template, its controls in template order, the commands they send,
// the owner relation and the hiding of owned windows while minimised.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/resources/dialog_template.h"
#include "platform/core/window/window_class.h"
#include "platform/core/window/window_peer.h"
#include "platform/qt/qt_control_peer.h"

namespace platform {

class QtWindowPeer;

// The top-level widget; it hands its close and state events, and those of
// its window system's window, to its peer.
class QtDialogWidget : public QWidget {
 public:
  explicit QtDialogWidget(QtWindowPeer* peer);
  // The peer, or null once the window was released.
  QtWindowPeer* Peer() const { return peer_; }
  void Detach() { peer_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtWindowPeer* peer_;
};

class QtWindowPeer : public WindowPeer, public QtControlHost {
 public:
  // Makes the widget and the template's controls; `owner` is the owner's
  // peer (null for none).
  QtWindowPeer(WindowObject& object, const DialogTemplate& dialogTemplate,
               const WindowClass* windowClass, QtWindowPeer* owner);
  ~QtWindowPeer() override;

  // The peer of the window that a widget belongs to, or null.
  static QtWindowPeer* OfWidget(const QWidget* widget);
  // Every window not yet released, oldest first.
  static const std::vector<QtWindowPeer*>& All();

  WindowObject* Object() const { return object_; }
  QtDialogWidget* Widget() const { return widget_; }
  const std::vector<std::unique_ptr<QtControlPeer>>& Controls() const { return controls_; }
  QtControlPeer* ControlWithId(int id) const;
  // The control that a widget belongs to (a combo box for its edit field), or null.
  QtControlPeer* ControlOfWidget(const QWidget* widget) const;
  // The control that has the window's focus, or null.
  QtControlPeer* FocusedControl() const;

  // The index of a control in template order, or none.
  std::optional<std::size_t> IndexOf(const QtControlPeer* control) const;
  // Moves the focus to the control at an index as the dialog manager does,
  // with the reason Qt is told: an edit field selects its whole text.
  void FocusControl(std::size_t index, Qt::FocusReason reason);

  // QtControlHost.
  void SendCommand(int id, int notifyCode, bool fromControl) override;
  void CheckRadioInGroup(QtControlPeer& radio) override;
  void ShowDefaultButton() override;
  void Activate() override;

  // The window system asks to close the window (system menu, Alt+F4).
  void HandleClose();
  // The window was minimised or restored, by the program or the user.
  void HandleStateChange();
  // The window system has put the window on the screen.
  void HandleExposed();

  // WindowPeer.
  void SetText(std::string_view text) override;
  std::string GetText() const override;
  void Show(int showCommand) override;
  bool IsMinimized() const override;
  bool IsVisible() const override;
  void SetFocus() override;
  void Release() override;
  WindowPeer* AttachControl(WindowObject& control) override;
  std::vector<NavigationControl> NavigationView() const override;
  void FocusControlAt(std::size_t index) override;

 private:
  QtControlPeer* AddControl(const ControlDefinition& definition);
  void HideOwnedWindows();
  void ShowOwnedWindows();
  // Whether the window may stay minimised now (its style, its blocking).
  bool StaysMinimizedNow() const;
  // Whether a window that must not stay minimised is shown again now: not
  // while it is hidden with an owner that stays minimised.
  bool ComesBackNow() const;

  WindowObject* object_;
  QtDialogWidget* widget_;
  std::vector<std::unique_ptr<QtControlPeer>> controls_;
  std::string caption_;
  bool wasMinimized_ = false;
  bool hasMinimizeBox_ = false;
  // An activation asked for before the window was on the screen.
  bool activatesWhenExposed_ = false;
  QPointer<QWidget> owner_;  // The owner's widget; null for none.
  // Owned windows that minimising hid, shown again on restore.
  std::vector<QPointer<QWidget>> hiddenOwned_;
};

}  // namespace platform
