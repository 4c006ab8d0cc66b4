// Group boxes on the Qt side.

#include "platform/qt/qt_group_box_peer.h"

#include <QGroupBox>

namespace platform {

QtGroupBoxPeer::QtGroupBoxPeer(QtControlHost& window, const ControlDefinition& definition,
                               QWidget* parent)
    : QtControlPeer(window, definition, Type::GroupBox) {
  SetTitleBytes(definition.text);
  group_ = new QGroupBox(QString::fromUtf8(ToBytes(definition.text)), parent);
  // A group box only frames its group: clicks pass through it.
  group_->setAttribute(Qt::WA_TransparentForMouseEvents);
  group_->setFocusPolicy(Qt::NoFocus);
  group_->lower();
  AdoptWidget(group_);
}

void QtGroupBoxPeer::ShowTitle(const QString& title) { group_->setTitle(title); }

}  // namespace platform
