#pragma once
// A radio button that a click does not check by itself: the platform's group
// rule checks it and unchecks the others, so a click by the mouse, a key or an
// assistive tool ends in one and the same state.

#include <QRadioButton>

namespace platform {

class QtRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  // QAbstractButton::click() would toggle the check here, before the platform
  // hears of the click.
  void nextCheckState() override {}
};

}  // namespace platform
