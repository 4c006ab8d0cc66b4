/*
 * Shows the program-wide after-launch mode and beep flag as two groups of radio buttons and writes
 * each click straight back. SetupWindow checks the matching buttons; HandleOk only passes its
 * message on.
 */
#pragma once
// The modal options dialog: after-launch action and beep, effective at once.

#include "platform/core/window/check_box.h"
#include "platform/core/window/dialog.h"

class OptionsDialog : public platform::Dialog {
 public:
  OptionsDialog(platform::WindowObject* parent, std::string_view templateName);

  void SetupWindow() override;

  void HandleOk(platform::Message& message);
  void HandleOn(platform::Message& message);
  void HandleOff(platform::Message& message);
  void HandleNormal(platform::Message& message);
  void HandleMinimize(platform::Message& message);
  void HandleExit(platform::Message& message);

  // Created in the constructor with this dialog as parent; not deleted here.
  platform::RadioButton* NormalRadio;
  platform::RadioButton* MinimizeRadio;
  platform::RadioButton* ExitRadio;
  platform::RadioButton* OnRadio;
  platform::RadioButton* OffRadio;
};
