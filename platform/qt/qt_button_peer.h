#pragma once
// The Qt side of a push button, radio button or check box: its clicks become
// BN_CLICKED, and a check box's object hears of every change of its state.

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

  // WindowPeer.
  void SetCheck(int state) override;
  int GetCheck() const override;

 protected:
  void ShowTitle(const QString& title) override;

 private:
  // The button's kind, from the low bits of its style (BS_*).
  std::uint32_t Kind() const;
  void HandleClicked();

  QAbstractButton* button_ = nullptr;
};

}  // namespace platform
