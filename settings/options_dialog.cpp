#include "options_dialog.h"

#include "../app/program_state.h"
#include "../platform/windows_constants.h"

namespace {

constexpr int NormalId = 702;
constexpr int MinimizeId = 703;
constexpr int ExitId = 704;
constexpr int OnId = 711;
constexpr int OffId = 712;
constexpr int OkId = 720;

}  // namespace

OptionsDialog::OptionsDialog(platform::WindowObject* parent, std::string_view templateName)
    : platform::Dialog(parent, templateName),
      NormalRadio(new platform::RadioButton(this, NormalId)),
      MinimizeRadio(new platform::RadioButton(this, MinimizeId)),
      ExitRadio(new platform::RadioButton(this, ExitId)),
      OnRadio(new platform::RadioButton(this, OnId)),
      OffRadio(new platform::RadioButton(this, OffId)) {
  BindControlResponse(OkId, &OptionsDialog::HandleOk);
  BindControlResponse(OnId, &OptionsDialog::HandleOn);
  BindControlResponse(OffId, &OptionsDialog::HandleOff);
  BindControlResponse(NormalId, &OptionsDialog::HandleNormal);
  BindControlResponse(MinimizeId, &OptionsDialog::HandleMinimize);
  BindControlResponse(ExitId, &OptionsDialog::HandleExit);
}

void OptionsDialog::SetupWindow() {
  platform::Dialog::SetupWindow();
  if (AfterLaunchMode == AfterLaunchNormal) {
    NormalRadio->SetCheck(platform::BF_CHECKED);
  } else if (AfterLaunchMode == AfterLaunchMinimize) {
    MinimizeRadio->SetCheck(platform::BF_CHECKED);
  } else {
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
