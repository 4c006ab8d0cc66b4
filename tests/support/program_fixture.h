#pragma once
// Runs the program's real windows offscreen in a world of its own: a
// temporary drive C:, a Windows directory on it (C:\WINDOWS) holding the
// given WIN.INI and SEEKPAD.INI, and a home directory that is not the user's.
//
//   ProgramFixture program;
//   program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
//   MainWindow* window = program.Start();
//   platform::test_driver::Click(*window, CancelButtonId);
//   std::optional<std::string> ini = program.ReadSettingsOnDisk();

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/program_state.h"
#include "app/search_application.h"
#include "platform/core/disk/drives.h"
#include "platform/core/profile/profile.h"
#include "platform/core/resources/dialog_template.h"
#include "platform/testing/test_driver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

class ProgramFixture {
 public:
  // Sets HOME, XDG_CONFIG_HOME, SEEKPAD_WINDIR and SEEKPAD_DRIVES to the
  // temporary world; the destructor puts them back.
  ProgramFixture() : root_("seekpad-program") {
    driveRoot_ = root_.MakeDirectory("c");
    windowsDirectory_ = root_.MakeDirectory("c/WINDOWS");
    home_ = root_.MakeDirectory("home");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "SEEKPAD_WINDIR", "SEEKPAD_DRIVES"}) {
      const char* value = getenv(name);
      savedEnvironment_.emplace_back(name,
                                     value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    setenv("SEEKPAD_WINDIR", windowsDirectory_.c_str(), 1);
    drives_ = "C=" + driveRoot_;
    ApplyDrives();
  }

  ~ProgramFixture() {
    Stop();
    for (const auto& [name, value] : savedEnvironment_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    platform::ResetDrives();
    platform::ResetProfiles();
  }

  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;

  // The host directory of drive C:.
  const std::string& DriveRoot() const { return driveRoot_; }
  // The host path of the Windows directory, C:\WINDOWS.
  const std::string& WindowsDirectory() const { return windowsDirectory_; }
  // The host path of SEEKPAD.INI.
  std::string SettingsPath() const { return windowsDirectory_ + "/SEEKPAD.INI"; }
  // The host path of WIN.INI.
  std::string WinIniPath() const { return windowsDirectory_ + "/WIN.INI"; }
  // The temporary directory that holds everything (for further drives and trees).
  const TempDir& Root() const { return root_; }

  // Writes WIN.INI; without it the platform writes its default one at start.
  void WriteWinIni(std::string_view text) const { WriteFile(WinIniPath(), text); }
  // Writes SEEKPAD.INI; without it the program starts with its defaults.
  void WriteSettings(std::string_view text) const { WriteFile(SettingsPath(), text); }
  // Maps a further drive letter to a host directory (call before Start).
  void MapDrive(char letter, std::string_view hostRoot) {
    drives_ += ";";
    drives_ += letter;
    drives_ += "=";
    drives_ += hostRoot;
    ApplyDrives();
  }

  // Starts the program as its main routine does, up to the message loop:
  // constructs the application, makes and shows the main window, focuses the
  // search text. Returns the main window, or null when it could not be made.
  // A fixture may start the program again once the previous main window is gone.
  // A test may give an application type of its own, whose InitMainWindow
  // makes a main window of a derived type.
  template <typename ProgramApplication = SearchApplication>
  MainWindow* Start() {
    Stop();
    // A fresh process starts with these cleared.
    ExtensionKeys.fill('\0');
    ExtensionKeysLength = 0;
    ExtensionTable.fill(nullptr);
    ExtensionCount = 0;
    platform::ResetDrives();
    platform::ResetProfiles();
    application_ = std::make_unique<ProgramApplication>("Seekpad");
    application_->Start();
    if (application_->Status() != 0) {
      return nullptr;
    }
    application_->FocusSearchText();
    platform::test_driver::ProcessEvents();
    return TheMainWindow;
  }

  SearchApplication* Application() const { return application_.get(); }
  // The main window while it exists, else null.
  MainWindow* Main() const { return TheMainWindow; }

  // Ends the run: a main window still open is destroyed without saving, as
  // closing it from its system menu would, then the application goes.
  void Stop() {
    if (!application_) {
      return;
    }
    if (TheMainWindow != nullptr) {
      TheMainWindow->Destroy();
      platform::test_driver::ProcessEvents();
    }
    platform::FlushProfiles();
    application_.reset();
  }

  // SEEKPAD.INI as it lies on disk now, or nullopt when there is none.
  std::optional<std::string> ReadSettingsOnDisk() const { return ReadFile(SettingsPath()); }
  // SEEKPAD.INI after every pending profile write has reached the disk.
  std::optional<std::string> ReadSettings() const {
    platform::FlushProfiles();
    return ReadSettingsOnDisk();
  }

  // The value of section/key in an INI text as it is written there, quotes
  // included (names compared case-insensitively, blanks around names and
  // value ignored, the first occurrence wins), or nullopt.
  static std::optional<std::string> IniValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
    std::istringstream lines{std::string(text)};
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      const std::string_view trimmed = Trim(line);
      if (!trimmed.empty() && trimmed.front() == '[') {
        const auto close = trimmed.find(']');
        inSection = close != std::string_view::npos &&
                    SameName(Trim(trimmed.substr(1, close - 1)), section);
        continue;
      }
      if (!inSection) {
        continue;
      }
      const auto equals = trimmed.find('=');
      if (equals == std::string_view::npos) {
        continue;
      }
      if (SameName(Trim(trimmed.substr(0, equals)), key)) {
        return std::string(Trim(trimmed.substr(equals + 1)));
      }
    }
    return std::nullopt;
  }

 private:
  void ApplyDrives() const { setenv("SEEKPAD_DRIVES", drives_.c_str(), 1); }

  TempDir root_;
  std::string driveRoot_;
  std::string windowsDirectory_;
  std::string home_;
  std::string drives_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
  std::unique_ptr<SearchApplication> application_;
};

// The ids of the extension boxes that are ticked, in grid order.
inline std::vector<int> TickedBoxes(const MainWindow& window) {
  std::vector<int> ticked;
  for (int n = 1; n <= ExtensionCount; ++n) {
    if (platform::test_driver::IsChecked(window, ExtensionBoxId(n))) {
      ticked.push_back(ExtensionBoxId(n));
    }
  }
  return ticked;
}

// Where a control of one of the program's shipped templates lies in its
// window, in pixels; nullopt when there is no such template or control.
inline std::optional<platform::PixelRect> TemplateControlRect(const char* templateName,
                                                              int controlId) {
  const platform::ResourceSet* resources = platform::ProgramResources();
  if (resources == nullptr) {
    return std::nullopt;
  }
  const platform::DialogTemplate* dialog = resources->FindDialog(templateName);
  if (dialog == nullptr) {
    return std::nullopt;
  }
  for (const platform::ControlTemplate& control : dialog->controls) {
    if (control.id == controlId) {
      return platform::DialogRectToPixels(control.x, control.y, control.width, control.height);
    }
  }
  return std::nullopt;
}
