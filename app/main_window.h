#pragma once
// The main window: where a search is set up and started and where the
// program ends. It also carries the search machinery and the settings
// operations as virtual operations.

#include <array>
#include <span>
#include <string_view>

#include "app/program_state.h"
#include "platform/core/window/check_box.h"
#include "platform/core/window/dialog_window.h"
#include "platform/core/window/edit.h"
#include "platform/core/window/list_control.h"

class ResultsDialog;

class MainWindow : public platform::DialogWindow {
 public:
  MainWindow(platform::WindowObject* parent, std::string_view templateName);
  ~MainWindow() override;

  std::string GetClassName() const override;
  void GetWindowClass(platform::WindowClass& description) const override;
  void SetupWindow() override;

  // Creates the extension check-box objects (their windows come with the set-up).
  virtual void CreateExtensionBoxes();
  // Copies SEEKPAD.INI into the controls and the option variables.
  virtual void LoadSettings();
  // Writes the controls and the option variables to SEEKPAD.INI.
  virtual void SaveSettings();
  // True when the name's extension is offered and its box is ticked.
  virtual bool ExtensionWanted(std::string_view name);
  // True when the upper-cased text occurs in the name (ASCII-upper-cased).
  virtual bool NameMatches(std::string_view name, std::string_view text);
  // True when the upper-cased text occurs anywhere in the file.
  virtual bool ContentsMatch(std::string_view name, std::string_view text);
  // Walks a directory tree depth-first, storing the matches in FoundFiles.
  // `dir` is a writable 256-byte buffer that the scan reuses for full paths.
  virtual void ScanDirectory(std::span<char> dir, std::string_view text);
  // One scan by name, under the wait cursor.
  virtual void SearchNames(std::string_view text, std::string_view dir);
  // One scan by contents, under the wait cursor.
  virtual void SearchContents(std::string_view text, std::string_view dir);

  // Responses.
  void HandleCommand(platform::Message& message);
  void FindFiles(platform::Message& message);
  void SaveAndClose(platform::Message& message);
  void ShowOptions(platform::Message& message);
  void ShowAbout(platform::Message& message);

  platform::RadioButton* FileNameRadio;
  platform::RadioButton* FileContentsRadio;
  platform::Edit* SearchTextEdit;
  platform::ComboBox* DirectoryCombo;
  platform::ListBox* RecentFindsList;
  std::array<platform::CheckBox*, MaxExtensions + 1> ExtensionBoxes{};  // 1 to 30.
  ResultsDialog* LatestResults = nullptr;
};
