// Buttons on the Qt side.

#include "platform/qt/qt_button_peer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <utility>

#include "platform/core/window/check_box.h"
#include "platform/qt/qt_radio_button.h"

namespace platform {
namespace {

constexpr std::uint32_t ButtonTypeMask = 0x0F;

// A push button that the dialog manager can draw as the default one: a dark
// frame around the ordinary button, which the "Windows" style leaves out.
class PushButton : public QPushButton {
 public:
  PushButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

  void ShowAsDefault(bool isDefault) {
    if (isDefault == isShownAsDefault_) {
      return;
    }
    isShownAsDefault_ = isDefault;
    // Screen readers learn the default button from Qt's flag; its frame is ours.
    setDefault(isDefault);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionButton::DefaultButton;
    if (isShownAsDefault_) {
      painter.setPen(option.palette.color(QPalette::WindowText));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
      option.rect = rect().adjusted(1, 1, -1, -1);
    }
    painter.drawControl(QStyle::CE_PushButton, option);
  }

 private:
  bool isShownAsDefault_ = false;
};

QtControlPeer::Type TypeOf(std::uint32_t kind) {
  switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return QtControlPeer::Type::CheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return QtControlPeer::Type::RadioButton;
    default:
      return QtControlPeer::Type::PushButton;
  }
}

}  // namespace

QtButtonPeer::QtButtonPeer(QtControlHost& window, const ControlDefinition& definition,
                           QWidget* parent)
    : QtControlPeer(window, definition, TypeOf(definition.style & ButtonTypeMask)) {
  SetTitleBytes(definition.text);
  const QString title = QString::fromUtf8(ToBytes(definition.text));
  switch (GetType()) {
    case Type::CheckBox:
      button_ = new QCheckBox(title, parent);
      break;
    case Type::RadioButton: {
      auto* radio = new QtRadioButton(title, parent);
      // Groups come from the template; the platform unchecks the others.
      radio->setAutoExclusive(false);
      button_ = radio;
      break;
    }
    default: {
      auto* push = new PushButton(title, parent);
      // The window's dialog manager chooses the default button and draws it.
      push->setAutoDefault(false);
      button_ = push;
      break;
    }
  }
  button_->setFocusPolicy(Qt::StrongFocus);
  if (GetType() != Type::PushButton) {
    button_->setCheckable(true);
  }
  connect(button_, &QAbstractButton::toggled, this, [this](bool isChecked) {
    if (auto* box = dynamic_cast<CheckBox*>(Object())) {
      box->NoteCheck(isChecked ? BF_CHECKED : BF_UNCHECKED);
    }
    if (GetType() == Type::RadioButton && !isSettingCheck_) {
      TakeOutsideCheck(isChecked);
    }
  });
  connect(button_, &QAbstractButton::clicked, this, [this] { HandleClicked(); });
  AdoptWidget(button_);
}

std::uint32_t QtButtonPeer::Kind() const { return Style() & ButtonTypeMask; }

void QtButtonPeer::HandleClicked() {
  if (GetType() == Type::RadioButton) {
    // The click left the check alone (QtRadioButton); only the program checks
    // a radio button that is not automatic.
    if (Kind() == BS_AUTORADIOBUTTON) {
      Window().CheckRadioInGroup(*this);
    }
  } else if (GetType() == Type::CheckBox && Kind() != BS_AUTOCHECKBOX && Kind() != BS_AUTO3STATE) {
    button_->setChecked(!button_->isChecked());
  }
  Notify(BN_CLICKED);
}

void QtButtonPeer::TakeOutsideCheck(bool isChecked) {
  SetCheck(isChecked ? BF_UNCHECKED : BF_CHECKED);
  // A disabled button takes no click.
  if (button_->isEnabled()) {
    HandleClicked();
  }
}

bool QtButtonPeer::IsAutoRadio() const {
  return GetType() == Type::RadioButton && Kind() == BS_AUTORADIOBUTTON;
}

bool QtButtonPeer::IsDefaultPushButton() const {
  return GetType() == Type::PushButton && Kind() == BS_DEFPUSHBUTTON;
}

void QtButtonPeer::Click() {
  if (button_->isEnabled()) {
    button_->click();
  }
}

void QtButtonPeer::ShowAsDefault(bool isDefault) {
  if (GetType() == Type::PushButton) {
    static_cast<PushButton*>(button_)->ShowAsDefault(isDefault);
  }
}

void QtButtonPeer::ShowTitle(const QString& title) { button_->setText(title); }

void QtButtonPeer::SetCheck(int state) {
  const bool wasSetting = std::exchange(isSettingCheck_, true);
  button_->setChecked(state != BF_UNCHECKED);
  isSettingCheck_ = wasSetting;
}

int QtButtonPeer::GetCheck() const { return button_->isChecked() ? BF_CHECKED : BF_UNCHECKED; }

}  // namespace platform
