#pragma once
// The application object of Seekpad.

#include "platform/core/window/application.h"

class MainWindow;

class SearchApplication : public platform::Application {
 public:
  explicit SearchApplication(std::string_view name);

  // Reads the extension keys, then constructs the main window from "MAIN".
  void InitMainWindow() override;
  // Selects the whole search text and gives it the focus.
  virtual void FocusSearchText();
  // Reads WIN.INI's [Extensions] key names into ExtensionKeys, upper-cased.
  virtual void LoadExtensionKeys();
};

// The program's own reference to its main window.
extern MainWindow* TheMainWindow;
