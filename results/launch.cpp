// Launching a list's selected entry through the shell, and what follows.

#include "results/launch.h"

#include <array>
#include <charconv>
#include <optional>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/search_application.h"
#include "platform/core/shell/shell.h"
#include "platform/core/window/window_services.h"
#include "platform/core/window/windows_constants.h"
#include "results/history.h"
#include "results/results_dialog.h"

const std::array<std::string_view, 33> ShellErrorTexts = {
    "0",
    "1",
    "Invalid path.",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    "11",
    "12",
    "13",
    "14",
    "15",
    "Application already running.",
    "17",
    "18",
    "19",
    "20",
    "21",
    "22",
    "23",
    "24",
    "25",
    "26",
    "27",
    "28",
    "29",
    "30",
    "31",
    "32",
};

namespace {

// A selected entry of up to 256 characters and its NUL.
constexpr std::size_t LaunchPathSize = 257;
constexpr std::string_view LaunchDirectory = "C:\\";

}  // namespace

void LaunchSelectedFile(platform::ListControl& list, platform::WindowObject& owner,
                        ResultsDialog* windowToClose) {
  std::array<char, LaunchPathSize> path{};
  if (list.GetSelString(path) < 0) {
    return;
  }
  const std::string_view file(path.data());

  const int result = platform::ShellExecute(&owner, std::nullopt, file, std::nullopt,
                                            LaunchDirectory, platform::SW_RESTORE);
  if (result <= 32) {
    // The table covers the shell's codes; anything below them shows its number.
    std::array<char, 16> number{};
    std::string_view text;
    if (result >= 0) {
      text = ShellErrorTexts[static_cast<std::size_t>(result)];
    } else {
      const auto end = std::to_chars(number.data(), number.data() + number.size() - 1, result).ptr;
      text = std::string_view(number.data(), static_cast<std::size_t>(end - number.data()));
    }
    platform::MessageBox(&owner, text, "Seekpad Error", platform::MB_OK);
    return;
  }

  MainWindow* mainWindow = TheMainWindow;
  if (mainWindow == nullptr) {
    return;
  }
  AddToHistory(file, *mainWindow->RecentFindsList, MaxHistory);

  // From here on the list and the owner may be gone: both ways below destroy
  // windows, and only the path buffer and the main window are used after.
  switch (AfterLaunchMode) {
    case AfterLaunchExit:
      mainWindow->SaveSettings();
      mainWindow->Destroy();
      break;
    case AfterLaunchMinimize:
      if (windowToClose != nullptr) {
        platform::Message cancel;
        cancel.number = platform::WM_COMMAND;
        cancel.controlId = ResultsCancelId;
        cancel.notifyCode = platform::BN_CLICKED;
        cancel.fromControl = true;
        windowToClose->CloseResults(cancel);
      }
      mainWindow->Show(platform::SW_MINIMIZE);
      break;
    default:
      break;
  }
}
