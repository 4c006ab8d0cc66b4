// The results window: the list of one search's paths and its two buttons.

#include "results/results_dialog.h"

#include "app/control_ids.h"
#include "platform/core/window/window_services.h"
#include "platform/core/window/windows_constants.h"
#include "results/launch.h"

ResultsDialog::ResultsDialog(platform::WindowObject* parent, std::string_view templateName)
    : platform::DialogWindow(parent, templateName),
      ResultsList(new platform::ListBox(this, ResultsListId)) {
  BindMessageResponse(platform::WM_COMMAND, &ResultsDialog::HandleCommand);
  BindControlResponse(LaunchButtonId, &ResultsDialog::LaunchEntry);
  BindControlResponse(ResultsCancelId, &ResultsDialog::CloseResults);
}

std::string ResultsDialog::GetClassName() const { return "FilesFound"; }

void ResultsDialog::GetWindowClass(platform::WindowClass& description) const {
  platform::DialogWindow::GetWindowClass(description);
  // The resources hold no icon of this name, so the class gets none.
  description.icon = platform::LoadIcon("MINIMIZE2");
}

void ResultsDialog::HandleCommand(platform::Message& message) {
  // Only the list sends a double-click; the buttons' clicks go the base way.
  if (message.notifyCode == platform::LBN_DBLCLK) {
    LaunchSelectedFile(*ResultsList, *this, this);
  } else {
    DefaultCommandProcessing(message);
  }
}

void ResultsDialog::LaunchEntry(platform::Message&) {
  LaunchSelectedFile(*ResultsList, *this, this);
}

void ResultsDialog::CloseResults(platform::Message& message) { Cancel(message); }
