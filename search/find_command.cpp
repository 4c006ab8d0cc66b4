// The Find command: one complete search from the main window's controls to a
// results window or a message that nothing was found.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "app/main_window.h"
#include "platform/core/disk/drives.h"
#include "platform/core/window/application.h"
#include "platform/core/window/window_services.h"
#include "platform/core/window/windows_constants.h"
#include "results/history.h"
#include "results/results_dialog.h"
#include "search/directory_valid.h"
#include "search/scan_look_ahead.h"
#include "search/search_state.h"
#include "search/text_matching.h"

namespace {

std::string_view BufferText(std::span<const char> buffer) {
  return {buffer.data(), strnlen(buffer.data(), buffer.size())};
}

// Runs one scan of the current directory under the wait cursor.
void RunScan(MainWindow& window, std::string_view text, std::string_view dir) {
  // The scan reuses its directory buffer for full paths; the caller's text
  // stays intact.
  std::array<char, TextBufferSize> directory{};
  const std::size_t length = std::min(dir.size(), TextBufferSize - 1);
  std::memcpy(directory.data(), dir.data(), length);

  const platform::Cursor previous = platform::SetCursor(platform::LoadCursor(platform::IDC_WAIT));
  {
    // The workers prepare what the scan will ask, and end with it.
    const std::unique_ptr<platform::LookAhead> lookAhead = StartScanLookAhead(window, text);
    window.ScanDirectory(directory, text);
  }
  platform::SetCursor(previous);
}

// "1 File Found", "37 Files Found", "256 (Max) Files Found".
void FormatCaption(int count, std::span<char> title) {
  auto [end, error] = std::to_chars(title.data(), title.data() + title.size() - 1, count);
  if (error != std::errc()) {
    end = title.data();
  }
  const std::string_view suffix = count == 1          ? " File Found"
                                  : count == MaxFound ? " (Max) Files Found"
                                                      : " Files Found";
  const std::size_t room = static_cast<std::size_t>(title.data() + title.size() - 1 - end);
  const std::size_t length = std::min(suffix.size(), room);
  std::memcpy(end, suffix.data(), length);
  end[length] = '\0';
}

}  // namespace

bool DirectoryValid(std::string_view path) {
  return platform::ChangeDirectory(path.substr(0, MaxTextLength));
}

void MainWindow::SearchNames(std::string_view text, std::string_view dir) {
  NameMode = true;
  RunScan(*this, text, dir);
}

void MainWindow::SearchContents(std::string_view text, std::string_view dir) {
  NameMode = false;
  RunScan(*this, text, dir);
}

void MainWindow::FindFiles(platform::Message&) {
  std::array<char, TextBufferSize> searchText{};
  SearchTextEdit->GetText(searchText);
  UpperCaseText(searchText);
  const std::string_view text = BufferText(searchText);
  BuildSkipTable(text, static_cast<int>(text.size()));

  std::array<char, TextBufferSize> directory{};
  DirectoryCombo->GetText(directory);
  if (!DirectoryValid(BufferText(directory))) {
    platform::MessageBox(this, "Invalid disk drive or directory.", "Seekpad Error",
                         platform::MB_OK);
    return;
  }
  UpperCaseText(directory);
  AddToHistory(BufferText(directory), *DirectoryCombo, MaxHistory);

  for (auto& path : FoundFiles) {
    path.reset();
  }
  FoundCount = 0;

  // The check has made the directory current. The scan starts there, with a
  // text that changes nothing, so a relative text is not applied twice.
  const bool byName = FileNameRadio->GetCheck() == platform::BF_CHECKED;
  if (byName) {
    SearchNames(text, "");
  } else if (FileContentsRadio->GetCheck() == platform::BF_CHECKED) {
    SearchContents(text, "");
  }

  if (FoundCount == 0) {
    platform::MessageBox(this,
                         byName ? "No filenames matching the given text were found."
                                : "No files containing the given text were found.",
                         "0 Files Found", platform::MB_OK);
    return;
  }

  LatestResults = new ResultsDialog(this, "FINDLIST");
  // On failure the application has reported it and disposed of the object.
  if (platform::TheApplication()->MakeWindow(LatestResults) == nullptr) {
    LatestResults = nullptr;
    return;
  }
  ResultsDialog& results = *LatestResults;
  for (int i = 0; i < FoundCount; ++i) {
    results.ResultsList->AddString(FoundFiles[i].get());
  }
  std::array<char, 32> title{};
  FormatCaption(FoundCount, title);
  results.SetCaption(title.data());
  results.ResultsList->SetSelIndex(0);
  results.Show(platform::SW_SHOWNORMAL);
}
