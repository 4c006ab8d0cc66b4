// Start-up of Seekpad's application object: the main window made and shown.

#include "app/search_application.h"

#include <array>

#include "app/main_window.h"
#include "app/program_names.h"
#include "resources/accessible_names.h"

MainWindow* TheMainWindow = nullptr;

SearchApplication::SearchApplication(std::string_view name)
    : platform::Application(name, SeekpadDialogWindowClass) {
  // Before the first window: its controls are named as they are made.
  platform::UseAccessibleNames(AccessibleNames);
  platform::NameProgramResources(SeekpadResources);
}

void SearchApplication::InitMainWindow() {
  // The grid is built from the key list while the main window is constructed,
  // so the keys must be in memory first.
  LoadExtensionKeys();
  auto* window = new ::MainWindow(nullptr, "MAIN");
  SetMainWindow(window);
  TheMainWindow = window;
}

void SearchApplication::FocusSearchText() {
  if (TheMainWindow == nullptr) {
    return;
  }
  std::array<char, TextBufferSize> text{};
  const int length = TheMainWindow->SearchTextEdit->GetText(text);
  TheMainWindow->SearchTextEdit->SetSelection(0, length);
  TheMainWindow->SearchTextEdit->SetFocus();
}
