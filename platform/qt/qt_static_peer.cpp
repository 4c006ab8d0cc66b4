// Static texts and icons on the Qt side.

#include "platform/qt/qt_static_peer.h"

#include <QLabel>

#include "platform/core/window/window_services.h"
#include "platform/qt/qt_window_services.h"

namespace platform {
namespace {

// The low four bits of the style hold one number, not separate flags, so they are masked out and
// compared whole. SS_ICON is 3, which also has the bits of SS_CENTER (1) and SS_RIGHT (2); a test
// of single bits would take an icon for an aligned text.
constexpr std::uint32_t StaticTypeMask = 0x0F;

}  // namespace

QtStaticPeer::QtStaticPeer(QtControlHost& window, const ControlDefinition& definition,
                           QWidget* parent)
    : QtControlPeer(window, definition,
                    (definition.style & StaticTypeMask) == SS_ICON ? Type::Icon : Type::Static) {
  label_ = new QLabel(parent);
  label_->setFocusPolicy(Qt::NoFocus);
  SetTitleBytes(definition.text);
  const std::uint32_t kind = definition.style & StaticTypeMask;
  if (GetType() == Type::Icon) {
    const Icon icon = LoadIcon(definition.text);
    if (icon) {
      label_->setPixmap(IconPixmap(*icon.resource));
    }
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  } else {
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setText(QString::fromUtf8(ToBytes(definition.text)));
    Qt::Alignment alignment = Qt::AlignLeft;
    if (kind == SS_CENTER) {
      alignment = Qt::AlignHCenter;
    }
    if (kind == SS_RIGHT) {
      alignment = Qt::AlignRight;
    }
    label_->setAlignment(alignment | Qt::AlignTop);
  }
  AdoptWidget(label_);
}

void QtStaticPeer::ShowTitle(const QString& title) {
  // An icon's title names its resource; it shows no text.
  if (GetType() == Type::Static) {
    label_->setText(title);
  }
}

}  // namespace platform
