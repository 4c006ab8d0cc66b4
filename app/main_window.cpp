// The main window: its bindings, its set-up, Cancel and the two dialogs it opens.

#include "app/main_window.h"

#include <algorithm>
#include <array>

#include "about/about_dialog.h"
#include "app/control_ids.h"
#include "app/search_application.h"
#include "platform/core/profile/windows_directory.h"
#include "platform/core/window/application.h"
#include "platform/core/window/window_services.h"
#include "platform/core/window/windows_constants.h"
#include "results/launch.h"
#include "settings/options_dialog.h"

namespace {

// "C:\": the drive letter, the colon and the backslash.
constexpr std::size_t DriveRootLength = 3;

}  // namespace

MainWindow::MainWindow(platform::WindowObject* parent, std::string_view templateName)
    : platform::DialogWindow(parent, templateName),
      FileNameRadio(new platform::RadioButton(this, FileNameRadioId)),
      FileContentsRadio(new platform::RadioButton(this, FileContentsRadioId)),
      SearchTextEdit(new platform::Edit(this, SearchTextId, static_cast<int>(TextBufferSize))),
      DirectoryCombo(
          new platform::ComboBox(this, DirectoryComboId, static_cast<int>(TextBufferSize))),
      RecentFindsList(new platform::ListBox(this, RecentFindsId)) {
  BindMessageResponse(platform::WM_COMMAND, &MainWindow::HandleCommand);
  BindControlResponse(FindButtonId, &MainWindow::FindFiles);
  BindControlResponse(CancelButtonId, &MainWindow::SaveAndClose);
  BindControlResponse(OptionsButtonId, &MainWindow::ShowOptions);
  BindControlResponse(AboutButtonId, &MainWindow::ShowAbout);

  // Called from a constructor, this virtual runs MainWindow's own version even if a derived class
  // overrides it.
  CreateExtensionBoxes();
}

MainWindow::~MainWindow() {
  // The window goes before the application: nothing may reach it afterwards.
  if (TheMainWindow == this) {
    TheMainWindow = nullptr;
  }
}

std::string MainWindow::GetClassName() const { return "Seekpad"; }

// The base fills in the description first, so only the icon differs from a plain dialog window.
void MainWindow::GetWindowClass(platform::WindowClass& description) const {
  platform::DialogWindow::GetWindowClass(description);
  description.icon = platform::LoadIcon("MINIMIZE1");
}

void MainWindow::SetupWindow() {
  platform::DialogWindow::SetupWindow();
  // Comes after the base set-up, because it fills controls whose windows are made there.
  LoadSettings();
  // With no directory loaded, the list gets the root of the drive that holds the Windows
  // directory: "C:\WINDOWS" gives "C:\".
  if (DirectoryCombo->GetCount() == 0) {
    std::array<char, TextBufferSize> windowsDirectory{};
    const int length = platform::GetWindowsDirectory(windowsDirectory);
    // A negative length becomes 0 before the cast, which would otherwise turn it into a huge value
    // and yield 3; a length of 2 stays 2.
    const std::size_t rootLength =
        std::min(DriveRootLength, static_cast<std::size_t>(std::max(length, 0)));
    DirectoryCombo->InsertString(std::string_view(windowsDirectory.data(), rootLength), 0);
  }
  // The list has an entry by now, loaded or inserted above, so index 0 exists.
  DirectoryCombo->SetSelIndex(0);
}

void MainWindow::HandleCommand(platform::Message& message) {
  // Binding WM_COMMAND replaces the default handling, so it is called here for every command.
  DefaultCommandProcessing(message);
  // Notification codes are numbered per control class, so the code alone would not identify this
  // list.
  if (message.controlId == RecentFindsId && message.notifyCode == platform::LBN_DBLCLK) {
    LaunchSelectedFile(*RecentFindsList, *this, nullptr);
  }
}

void MainWindow::SaveAndClose(platform::Message& message) {
  // Saved before closing, since the settings are read from the controls.
  SaveSettings();
  platform::DialogWindow::Cancel(message);
}

void MainWindow::ShowOptions(platform::Message&) {
  // The template name must match the resource script; start-up lists it in RequiredDialogs.
  platform::TheApplication()->ExecDialog(new OptionsDialog(this, "OPTIONSDIALOG"));
}

void MainWindow::ShowAbout(platform::Message&) {
  platform::TheApplication()->ExecDialog(new AboutDialog(this, "ABOUTDIALOG"));
}
