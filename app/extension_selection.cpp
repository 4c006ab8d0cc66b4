// The extensions on offer, the grid of check boxes and the extension filter.

#include <array>
#include <string_view>

#include "app/control_ids.h"
#include "app/extension_match.h"
#include "app/main_window.h"
#include "app/search_application.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/profile/profile.h"
#include "platform/core/window/windows_constants.h"

namespace {

// The read may fill all but the last byte, which stays the list's terminator.
constexpr std::size_t ExtensionKeysReadSize = ExtensionKeysSize - 1;

constexpr int GridColumns = 6;
constexpr int GridLeft = 25;
constexpr int GridTop = 78;
constexpr int GridColumnStep = 80;
constexpr int GridRowStep = 25;
constexpr int BoxWidth = 70;
constexpr int BoxHeight = 25;

}  // namespace

std::optional<std::string_view> NameExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return std::nullopt;
  }
  return name.substr(dot + 1);
}

void SearchApplication::LoadExtensionKeys() {
  const int length = platform::GetProfileString(
      "Extensions", std::nullopt, "", std::span<char>(ExtensionKeys.data(), ExtensionKeysReadSize));
  ExtensionKeysLength = static_cast<std::int16_t>(length);
  for (char& byte : ExtensionKeys) {
    byte = platform::AsciiUpper(byte);
  }
}

void MainWindow::CreateExtensionBoxes() {
  std::size_t i = 0;
  ExtensionCount = 0;
  // Keys past the thirtieth get no box: the tables hold 30.
  while (i < static_cast<std::size_t>(ExtensionKeysLength) && i < ExtensionKeysReadSize &&
         ExtensionCount < MaxExtensions) {
    ++ExtensionCount;
    const int n = ExtensionCount;
    ExtensionTable[n] = &ExtensionKeys[i];
    const int column = (n - 1) % GridColumns;
    const int row = (n - 1) / GridColumns;
    ExtensionBoxes[n] = new platform::CheckBox(this, ExtensionBoxId(n), &ExtensionKeys[i],
                                               GridLeft + GridColumnStep * column,
                                               GridTop + GridRowStep * row, BoxWidth, BoxHeight);
    // The last byte of ExtensionKeys is always 0, so this stops inside the buffer.
    while (ExtensionKeys[i] != '\0') {
      ++i;
    }
    ++i;
  }
}

bool ExtensionAmong(std::string_view name, std::span<const std::string_view> offered) {
  // The bare name is split in place, with no copy: the scan asks this of
  // every file it meets.
  const std::optional<std::string_view> extension = NameExtension(name);
  if (!extension) {
    return false;
  }
  // Names keep their case on this host; the offered extensions are upper case.
  for (const std::string_view candidate : offered) {
    if (platform::EqualIgnoringAsciiCase(*extension, candidate)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string_view> TickedExtensions(const MainWindow& window) {
  std::vector<std::string_view> ticked;
  for (int n = 1; n <= ExtensionCount; ++n) {
    if (window.ExtensionBoxes[n] != nullptr &&
        window.ExtensionBoxes[n]->GetCheck() == platform::BF_CHECKED) {
      ticked.emplace_back(ExtensionTable[n]);
    }
  }
  return ticked;
}

bool MainWindow::ExtensionWanted(std::string_view name) {
  // The ticks are read at every call: the user may change them between two
  // Finds. No heap: the scan asks this of every file it meets.
  std::array<std::string_view, MaxExtensions> ticked;
  std::size_t count = 0;
  for (int n = 1; n <= ExtensionCount; ++n) {
    if (ExtensionBoxes[n]->GetCheck() == platform::BF_CHECKED) {
      ticked[count++] = ExtensionTable[n];
    }
  }
  return ExtensionAmong(name, std::span<const std::string_view>(ticked.data(), count));
}
