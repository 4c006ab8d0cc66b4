#pragma once
// The Qt side of a static control: a text aligned as its style says, or an
// icon from the program's resources.

#include "platform/qt/qt_control_peer.h"

class QLabel;

namespace platform {

class QtStaticPeer : public QtControlPeer {
 public:
  QtStaticPeer(QtControlHost& window, const ControlDefinition& definition, QWidget* parent);

 protected:
  void ShowTitle(const QString& title) override;

 private:
  QLabel* label_ = nullptr;
};

}  // namespace platform
