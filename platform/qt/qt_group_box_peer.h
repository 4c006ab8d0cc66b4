#pragma once
// The Qt side of a group box: a titled frame around its group that takes
// neither the focus nor the mouse.

#include "platform/qt/qt_control_peer.h"

class QGroupBox;

namespace platform {

class QtGroupBoxPeer : public QtControlPeer {
 public:
  QtGroupBoxPeer(QtControlHost& window, const ControlDefinition& definition, QWidget* parent);

 protected:
  void ShowTitle(const QString& title) override;

 private:
  QGroupBox* group_ = nullptr;
};

}  // namespace platform
