// SEEKPAD.INI: what the user chose, kept across runs.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "platform/core/profile/profile.h"
#include "platform/core/window/windows_constants.h"
#include "results/history.h"

namespace {

constexpr std::string_view SettingsFile = "SEEKPAD.INI";
// LoadList also passes this as the default for a missing key, so a list ends at its first gap:
// with keys 1, 2 and 4 present, only 1 and 2 are loaded.
constexpr std::string_view EndOfList = "*";

using ValueBuffer = std::array<char, TextBufferSize>;

// The view returned points into the caller's buffer, so the next read into the same buffer
// overwrites it. Use or copy the value before reading another.
std::string_view ReadValue(std::string_view section, std::string_view key,
                           std::string_view defaultValue, ValueBuffer& buffer) {
  const int length =
      platform::GetPrivateProfileString(section, key, defaultValue, buffer, SettingsFile);
  return std::string_view(buffer.data(), static_cast<std::size_t>(length));
}

void WriteValue(std::string_view section, std::string_view key, std::string_view value) {
  // A write that cannot be made is passed over: there is nobody to tell.
  platform::WritePrivateProfileString(section, key, value, SettingsFile);
}

// Blanks, one optional sign, then digits to the end; anything else, and
// anything outside a 16-bit number, is 0.
std::int16_t CountFromText(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return 0;
  }
  text.remove_prefix(start);
  bool isNegative = false;
  // A non-blank character was found above, so front() has something to read here.
  if (text.front() == '+' || text.front() == '-') {
    isNegative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A sign with nothing after it, such as "-", is no number.
  if (text.empty()) {
    return 0;
  }
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return 0;
    }
    value = value * 10 + (c - '0');
    // Checking after every digit keeps the int from overflowing however long the text is. 32768 is
    // let through here because "-32768" is valid; without a minus sign it is turned down below.
    if (value > std::numeric_limits<std::int16_t>::max() + 1) {
      return 0;
    }
  }
  if (isNegative) {
    value = -value;
  }
  if (value > std::numeric_limits<std::int16_t>::max()) {
    return 0;
  }
  return static_cast<std::int16_t>(value);
}

// Appends key 1, 2, ... of a section to a list, up to the first "*".
void LoadList(std::string_view section, platform::ListControl& list) {
  ValueBuffer buffer;
  for (int i = 1;; ++i) {
    const std::string_view value = ReadValue(section, std::to_string(i), EndOfList, buffer);
    if (value == EndOfList) {
      break;
    }
    list.InsertString(value, -1);
  }
}

// Keys count from 1 and list entries from 0, so key "1" holds entry 0.
void SaveList(std::string_view section, const platform::ListControl& list) {
  const int count = list.GetCount();
  for (int i = 1; i <= count; ++i) {
    WriteValue(section, std::to_string(i), list.GetString(i - 1));
  }
}

}  // namespace

// One buffer serves all the single values, so each is used up before the next is read. The
// defaults passed here are what a first run gets.
void MainWindow::LoadSettings() {
  ValueBuffer buffer;

  if (ReadValue("Options", "SearchFor", "Name", buffer) == "Name") {
    FileNameRadio->SetCheck(platform::BF_CHECKED);
  } else {
    FileContentsRadio->SetCheck(platform::BF_CHECKED);
  }

  SearchTextEdit->SetText(ReadValue("Options", "SearchText", "Target String", buffer));

  // This view lies in the shared buffer, so it must be tested before "Beep" is read.
  const std::string_view afterLaunch = ReadValue("Options", "AfterLaunch", "Normal", buffer);
  if (afterLaunch == "Normal") {
    AfterLaunchMode = AfterLaunchNormal;
  } else if (afterLaunch == "Minimize") {
    AfterLaunchMode = AfterLaunchMinimize;
  } else {
    AfterLaunchMode = AfterLaunchExit;
  }

  // Only the exact text "On", or a missing key, turns the beep on.
  BeepWhenFound = ReadValue("Options", "Beep", "On", buffer) == "On";

  // A Count that is negative or not a number ticks no box: "abc" gives 0, and the loop does not
  // run.
  const std::int16_t count = CountFromText(ReadValue("Extensions", "Count", "0", buffer));
  // An int counter: a 16-bit one would never pass a Count of 32767.
  for (int i = 1; i <= count; ++i) {
    const std::string_view name = ReadValue("Extensions", std::to_string(i), EndOfList, buffer);
    // The table and the boxes are both indexed from 1 and share the index. A saved name that is
    // not in the table ticks nothing.
    for (int j = 1; j <= ExtensionCount; ++j) {
      if (name == ExtensionTable[j]) {
        ExtensionBoxes[j]->SetCheck(platform::BF_CHECKED);
      }
    }
  }

  LoadList("Directories", *DirectoryCombo);
  LoadList("RecentFinds", *RecentFindsList);
}

void MainWindow::SaveSettings() {
  WriteValue("Options", "SearchFor",
             FileNameRadio->GetCheck() == platform::BF_CHECKED ? "Name" : "Contents");

  ValueBuffer searchText{};
  const int searchTextLength = SearchTextEdit->GetText(searchText);
  WriteValue("Options", "SearchText",
             std::string_view(searchText.data(), static_cast<std::size_t>(searchTextLength)));

  if (AfterLaunchMode == AfterLaunchNormal) {
    WriteValue("Options", "AfterLaunch", "Normal");
  } else if (AfterLaunchMode == AfterLaunchMinimize) {
    WriteValue("Options", "AfterLaunch", "Minimize");
  } else {
    WriteValue("Options", "AfterLaunch", "Exit");
  }

  WriteValue("Options", "Beep", BeepWhenFound ? "On" : "Off");

  int tickedCount = 0;
  for (int i = 1; i <= ExtensionCount; ++i) {
    if (ExtensionBoxes[i]->GetCheck() == platform::BF_CHECKED) {
      ++tickedCount;
    }
  }
  // Ticked boxes are renumbered without gaps: with boxes 2 and 5 ticked, Count is 2, key 1 holds
  // ExtensionTable[2] and key 2 holds ExtensionTable[5]. LoadSettings stops at Count, so higher
  // keys left by an earlier save are not read.
  WriteValue("Extensions", "Count", std::to_string(tickedCount));
  int k = 0;
  for (int i = 1; i <= ExtensionCount; ++i) {
    if (ExtensionBoxes[i]->GetCheck() == platform::BF_CHECKED) {
      ++k;
      WriteValue("Extensions", std::to_string(k), ExtensionTable[i]);
    }
  }

  // The directory the user picked becomes the first one of the next run.
  if (DirectoryCombo->GetSelIndex() > 0) {
    ValueBuffer selected{};
    const int length = DirectoryCombo->GetSelString(selected);
    // A negative length must not reach the cast, which would turn it into a huge size.
    if (length >= 0) {
      AddToHistory(std::string_view(selected.data(), static_cast<std::size_t>(length)),
                   *DirectoryCombo, MaxHistory);
    }
  }

  // Saved after the history update above, because the order of the list is the order of the keys.
  SaveList("Directories", *DirectoryCombo);
  SaveList("RecentFinds", *RecentFindsList);
}
