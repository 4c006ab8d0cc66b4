#pragma once
// The Qt side of a push button, radio button or check box: its clicks become
// BN_CLICKED, and a check box's object hears of every change of its state.
// Radio buttons change their check only through the platform.

#include "platform/qt/qt_control_peer.h"

class QAbstractButton;

namespace platform {

class QtButtonPeer : public QtControlPeer {
 public:
  // Makes the button that the definition's style names (not a group box).
  QtButtonPeer(QtControlHost& window, const ControlDefinition& definition, QWidget* parent);

  bool IsAutoRadio() const override;
  bool IsDefaultPushButton() const override;
  void Click() override;
  void ShowAsDefault(bool isDefault) override;

  // WindowPeer.
  void SetCheck(int state) override;
  int GetCheck() const override;

 protected:
  void ShowTitle(const QString& title) override;

 private:
  // The button's kind, from the low bits of its style (BS_*).
  std::uint32_t Kind() const;
  void HandleClicked();
  // A radio button's check changed past the platform (a call on the widget,
  // as an assistive tool's Toggle makes): it is taken back and counts as a
  // click, so the group rule decides and the window hears BN_CLICKED.
  void TakeOutsideCheck(bool isChecked);

  QAbstractButton* button_ = nullptr;
  // Whether the change of check in progress is the platform's own.
  bool isSettingCheck_ = false;
};

}  // namespace platform
