#pragma once
// The modeless results window: the paths one search found, and launching them.

#include "platform/core/window/dialog_window.h"
#include "platform/core/window/list_control.h"

class ResultsDialog : public platform::DialogWindow {
 public:
  ResultsDialog(platform::WindowObject* parent, std::string_view templateName);

  std::string GetClassName() const override;
  void GetWindowClass(platform::WindowClass& description) const override;

  void HandleCommand(platform::Message& message);
  void LaunchEntry(platform::Message& message);
  void CloseResults(platform::Message& message);

  platform::ListBox* ResultsList;
};
