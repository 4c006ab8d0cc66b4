// The options dialog's bindings: the after-launch action and the beep.

#include "settings/options_dialog.h"

#include "app/control_ids.h"
#include "app/program_state.h"
#include "platform/core/window/windows_constants.h"

// Each button object is attached to its control by id, and each id is bound to one handler. The
// handlers write AfterLaunchMode and BeepWhenFound themselves, so nothing is read back from the
// buttons on OK. A new choice needs a button, a binding and a handler, plus a branch in
// SetupWindow to show it.
OptionsDialog::OptionsDialog(platform::WindowObject* parent, std::string_view templateName)
    : platform::Dialog(parent, templateName),
      NormalRadio(new platform::RadioButton(this, NormalRadioId)),
      MinimizeRadio(new platform::RadioButton(this, MinimizeRadioId)),
      ExitRadio(new platform::RadioButton(this, ExitRadioId)),
      OnRadio(new platform::RadioButton(this, BeepOnRadioId)),
      OffRadio(new platform::RadioButton(this, BeepOffRadioId)) {
  BindControlResponse(OptionsOkId, &OptionsDialog::HandleOk);
  BindControlResponse(BeepOnRadioId, &OptionsDialog::HandleOn);
  BindControlResponse(BeepOffRadioId, &OptionsDialog::HandleOff);
  BindControlResponse(NormalRadioId, &OptionsDialog::HandleNormal);
  BindControlResponse(MinimizeRadioId, &OptionsDialog::HandleMinimize);
  BindControlResponse(ExitRadioId, &OptionsDialog::HandleExit);
}

// Checks one button in each group from the current settings, after the base class has done its own
// setup.
void OptionsDialog::SetupWindow() {
  platform::Dialog::SetupWindow();
  if (AfterLaunchMode == AfterLaunchNormal) {
    NormalRadio->SetCheck(platform::BF_CHECKED);
  } else if (AfterLaunchMode == AfterLaunchMinimize) {
    MinimizeRadio->SetCheck(platform::BF_CHECKED);
  } else {
    // Any mode other than the two tested above shows as Exit, so one of the three buttons is
    // always checked. LoadSettings falls back the same way for text it does not know.
    ExitRadio->SetCheck(platform::BF_CHECKED);
  }
  if (BeepWhenFound) {
    OnRadio->SetCheck(platform::BF_CHECKED);
  } else {
    OffRadio->SetCheck(platform::BF_CHECKED);
  }
}

// Each choice takes effect at once; there is no Cancel to undo it.
void OptionsDialog::HandleOk(platform::Message& message) { Ok(message); }
void OptionsDialog::HandleOn(platform::Message&) { BeepWhenFound = true; }
void OptionsDialog::HandleOff(platform::Message&) { BeepWhenFound = false; }
void OptionsDialog::HandleNormal(platform::Message&) { AfterLaunchMode = AfterLaunchNormal; }
void OptionsDialog::HandleMinimize(platform::Message&) { AfterLaunchMode = AfterLaunchMinimize; }
void OptionsDialog::HandleExit(platform::Message&) { AfterLaunchMode = AfterLaunchExit; }
