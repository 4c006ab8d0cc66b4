// Hostile SEEKPAD.INI and WIN.INI files: empty, binary, huge, with endless
// lines, absurd counts, duplicates, mixed line ends, no final line end,
// keys without values and sections without keys. Start-up shows the
// defaults or what can be read, and a save afterwards keeps every line of
// SEEKPAD.INI that the program does not write; WIN.INI, and a file too large
// to read, are never written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/profile/profile_storage.h"
#include "platform/core/window/windows_constants.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_helpers.h"

namespace driver = platform::test_driver;

namespace {

using Texts = std::vector<std::string>;

constexpr const char* ThreeExtensions =
    "[Extensions]\ntxt=xdg-open ^.txt\nini=xdg-open ^.ini\nbat=xdg-open ^.bat\n";

std::string Binary(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

// Foreign lines up to a size: a section of the user's own, never read. One
// block of lines repeated, so that making 64 MB stays quick.
std::string Filler(std::size_t size) {
  std::string block;
  for (int i = 0; block.size() < 1024 * 1024; ++i) {
    block += "k" + std::to_string(i) + "=" + std::string(80, 'v') + "\n";
  }
  std::string text = "[Foreign]\n";
  text.reserve(size + block.size());
  while (text.size() < size) {
    text += block;
  }
  return text;
}

std::string Numbered(std::string_view section, int count, std::string_view prefix) {
  std::string text = "[" + std::string(section) + "]\n";
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i) + "=" + std::string(prefix) + std::to_string(i) + "\n";
  }
  return text;
}

// One line of a file with its line end ("\n", "\r\n" or none).
struct Line {
  std::string_view text;
  std::string_view end;
};

std::vector<Line> Lines(std::string_view bytes) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    std::size_t newline = bytes.find('\n');
    Line line{bytes.substr(0, newline), {}};
    if (newline == std::string_view::npos) {
      bytes = {};
    } else {
      std::size_t endStart = newline;
      if (newline > 0 && bytes[newline - 1] == '\r') {
        --endStart;
      }
      line = {bytes.substr(0, endStart), bytes.substr(endStart, newline + 1 - endStart)};
      bytes.remove_prefix(newline + 1);
    }
    lines.push_back(line);
  }
  return lines;
}

// The section a header line opens, or nullopt.
std::optional<std::string_view> Header(std::string_view text) {
  std::string_view body = Trim(text);
  if (body.empty() || body.front() != '[' || body.find(']') == std::string_view::npos) {
    return std::nullopt;
  }
  return Trim(body.substr(1, body.find(']') - 1));
}

bool IsOwnedSection(std::string_view section) {
  for (const char* owned : {"Options", "Extensions", "Directories", "RecentFinds"}) {
    if (SameName(section, owned)) {
      return true;
    }
  }
  return false;
}

// Whether a line is a key line that the program's save may write: its own
// option names, Count, and the numbered keys of its sections.
bool IsOwnedKeyLine(std::string_view section, std::string_view text) {
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || !IsOwnedSection(section)) {
    return false;
  }
  std::string_view key = Trim(text.substr(0, equals));
  if (SameName(section, "Options")) {
    for (const char* owned : {"SearchFor", "SearchText", "AfterLaunch", "Beep"}) {
      if (SameName(key, owned)) {
        return true;
      }
    }
    return false;
  }
  if (SameName(section, "Extensions") && SameName(key, "Count")) {
    return true;
  }
  return !key.empty() && key.find_first_not_of("0123456789") == std::string_view::npos;
}

// Empty when the saved file holds every line of the original that the
// program does not own, in order, with its line end (a last line without
// one may gain it); else what went missing. The saved file may change the
// program's key lines and insert key lines, its own section headers and a
// blank line before a new section.
std::string LostLines(std::string_view original, std::string_view saved) {
  const std::vector<Line> before = Lines(original);
  const std::vector<Line> after = Lines(saved);
  std::string_view sectionBefore;
  std::string_view sectionAfter;
  std::size_t j = 0;
  auto mayBeInserted = [&](const Line& line) {
    std::optional<std::string_view> header = Header(line.text);
    return IsOwnedKeyLine(sectionAfter, line.text) || Trim(line.text).empty() ||
           (header && IsOwnedSection(*header));
  };
  auto advanceAfter = [&] {
    if (std::optional<std::string_view> header = Header(after[j].text)) {
      sectionAfter = *header;
    }
    ++j;
  };
  for (std::size_t i = 0; i < before.size(); ++i) {
    const Line& line = before[i];
    if (std::optional<std::string_view> header = Header(line.text)) {
      sectionBefore = *header;
    }
    const bool last = i + 1 == before.size() && line.end.empty();
    const bool owned = IsOwnedKeyLine(sectionBefore, line.text);
    bool matched = false;
    while (j < after.size() && !matched) {
      const Line& candidate = after[j];
      if (candidate.text == line.text && (last || candidate.end == line.end)) {
        matched = true;
      } else if (owned && IsOwnedKeyLine(sectionAfter, candidate.text) &&
                 SameName(Trim(candidate.text.substr(0, candidate.text.find('='))),
                          Trim(line.text.substr(0, line.text.find('='))))) {
        matched = true;  // The program's own key, rewritten in place.
      } else if (!mayBeInserted(candidate)) {
        break;
      }
      advanceAfter();
    }
    if (!matched) {
      return "line " + std::to_string(i + 1) + " lost: " + std::string(line.text.substr(0, 80));
    }
  }
  for (; j < after.size(); advanceAfter()) {
    if (!mayBeInserted(after[j])) {
      return "line added: " + std::string(after[j].text.substr(0, 80));
    }
  }
  return "";
}

// What the main window shows after a start.
struct Shown {
  std::string searchText = "Target String";
  bool byName = true;
  bool beep = true;
  int afterLaunch = AfterLaunchNormal;
  Texts ticked;
  std::size_t directoryCount = 1;
  std::string firstDirectory = "C:\\";
  std::size_t recentCount = 0;
};

Shown With(const std::function<void(Shown&)>& change) {
  Shown shown;
  change(shown);
  return shown;
}

Texts Ticked(const MainWindow& window) {
  Texts ticked;
  for (int n = 1; n <= ExtensionCount; ++n) {
    if (driver::IsChecked(window, ExtensionBoxId(n))) {
      ticked.emplace_back(ExtensionTable[n]);
    }
  }
  return ticked;
}

void ExpectShown(const MainWindow& window, const Shown& expected) {
  EXPECT_EQ(driver::ControlText(window, SearchTextId), expected.searchText);
  EXPECT_EQ(driver::IsChecked(window, FileNameRadioId), expected.byName);
  EXPECT_EQ(BeepWhenFound, expected.beep);
  EXPECT_EQ(AfterLaunchMode, expected.afterLaunch);
  EXPECT_EQ(Ticked(window), expected.ticked);
  const Texts directories = driver::ListEntries(window, DirectoryComboId);
  EXPECT_EQ(directories.size(), expected.directoryCount);
  if (!directories.empty()) {
    EXPECT_EQ(directories.front(), expected.firstDirectory);
  }
  EXPECT_EQ(driver::ListEntries(window, RecentFindsId).size(), expected.recentCount);
}

struct SettingsCase {
  const char* label;
  std::string file;
  Shown shown;
};

constexpr std::size_t FiftyMegabytes = 50u * 1024 * 1024;

std::vector<SettingsCase> SettingsCases() {
  const std::string longText(100000, 'x');
  return {
      {"empty", "", Shown{}},
      {"binary", Binary(64 * 1024, 1), Shown{}},
      {"binary around readable lines",
       Binary(4096, 2) + "\n[Options]\nSearchText=readable\n" + Binary(4096, 3),
       With([](Shown& s) { s.searchText = "readable"; })},
      {"50 MB", Filler(FiftyMegabytes) + "[Options]\nSearchText=after fifty megabytes\n",
       With([](Shown& s) { s.searchText = "after fifty megabytes"; })},
      {"100,000-character lines",
       "; " + longText + "\n[" + longText + "]\n" + longText +
           "\n[Options]\nSearchText=" + longText + "\n[Directories]\n1=C:\\" + longText +
           "\n[RecentFinds]\n" + longText + "=x\n",
       With([](Shown& s) {
         s.searchText = std::string(255, 'x');
         s.firstDirectory = "C:\\" + std::string(252, 'x');
       })},
      {"Count 32767", "[Extensions]\nCount=32767\n1=TXT\n32767=BAT\n32768=INI\n",
       With([](Shown& s) {
         s.ticked = {"TXT", "BAT"};
       })},
      {"Count -1", "[Extensions]\nCount=-1\n1=TXT\n", Shown{}},
      {"Count 99999999999", "[Extensions]\nCount=99999999999\n1=TXT\n", Shown{}},
      {"1,000 numbered directories", Numbered("Directories", 1000, "C:\\DIR"), With([](Shown& s) {
         s.directoryCount = 1000;
         s.firstDirectory = "C:\\DIR1";
       })},
      {"duplicate sections and keys",
       "[Options]\nSearchText=first\nsearchtext=shadowed\n[options]\nSearchText=second\nBeep=Off\n"
       "[Directories]\n1=C:\\ONE\n1=C:\\SHADOWED\n[DIRECTORIES]\n2=C:\\TWO\n",
       With([](Shown& s) {
         s.searchText = "first";
         s.firstDirectory = "C:\\ONE";
       })},
      {"CRLF and LF mixed", "[Options]\r\nSearchText=mixed\r\nBeep=Off\n\r\n[Foreign]\r\nx=1\n",
       With([](Shown& s) {
         s.searchText = "mixed";
         s.beep = false;
       })},
      {"no line end after an option", "[Foreign]\nx=1\n[Options]\nSearchText=last",
       With([](Shown& s) { s.searchText = "last"; })},
      {"no line end after a foreign line", "[Options]\nBeep=Off\n[Foreign]\nkept=unended",
       With([](Shown& s) { s.beep = false; })},
      {"keys without values",
       "[Options]\nSearchFor=\nSearchText=\nAfterLaunch=\nBeep=\n[Extensions]\nCount=\n"
       "[Directories]\n1=\n",
       With([](Shown& s) {
         s.searchText = "";
         s.byName = false;
         s.beep = false;
         s.afterLaunch = AfterLaunchExit;
         s.firstDirectory = "";
       })},
      {"keys without =", "[Options]\nSearchText\nBeep\n[Directories]\n1\n", Shown{}},
      {"sections without keys", "[Options]\n[Extensions]\n[Directories]\n[RecentFinds]\n", Shown{}},
  };
}

}  // namespace

TEST(BadSettingsFile, StartUpShowsWhatIsReadableAndASaveKeepsTheForeignLines) {
  Watchdog watchdog(300);
  for (const SettingsCase& row : SettingsCases()) {
    SCOPED_TRACE(row.label);
    ProgramFixture program;
    program.WriteWinIni(ThreeExtensions);
    program.WriteSettings(row.file);
    MainWindow* window = program.Start();
    ASSERT_NE(window, nullptr);
    ExpectShown(*window, row.shown);

    window->SearchTextEdit->SetText("saved over it");
    driver::Click(*window, CancelButtonId);
    driver::ProcessEvents();
    ASSERT_EQ(program.Main(), nullptr);
    const std::optional<std::string> saved = ReadFile(program.SettingsPath());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(LostLines(row.file, *saved), "");

    // What was saved is what the next start shows.
    window = program.Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(driver::ControlText(*window, SearchTextId), "saved over it");
    EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId).size(), row.shown.directoryCount);
  }
}

TEST(BadSettingsFile, TheShadowedDuplicatesStayAsTheyWere) {
  ProgramFixture program;
  program.WriteWinIni(ThreeExtensions);
  const std::string shadowed = "[options]\nSearchText=second\nBeep=Off\n";
  program.WriteSettings("[Options]\nSearchText=first\nsearchtext=also shadowed\n" + shadowed +
                        "[Directories]\n1=C:\\ONE\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  window->SearchTextEdit->SetText("changed");
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();
  const std::optional<std::string> saved = program.ReadSettingsOnDisk();
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->starts_with("[Options]\nSearchText=changed\nsearchtext=also shadowed\n"))
      << *saved;
  EXPECT_NE(saved->find(shadowed), std::string::npos) << *saved;
}

namespace {

// The memory the process holds now, in megabytes.
long ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::atol(line.c_str() + 6) / 1024;
    }
  }
  return 0;
}

}  // namespace

// Millions of lines that are read by nobody (blank lines, comments, headers
// of sections that came before) are kept for the save, but cost memory in
// proportion to their bytes, not to their number.
TEST(BadSettingsFile, MillionsOfIdleLinesCostMemoryInProportionToTheirBytes) {
  Watchdog watchdog(300);
  ProgramFixture program;
  program.WriteWinIni(ThreeExtensions);
  const std::string options = "[Options]\nSearchText=among idle lines\n";
  std::string idle = "[Foreign]\n";
  while (idle.size() < 24u * 1024 * 1024) {
    idle += "\n\n;\n[Options]\n\r\n[Foreign]\n\n";
  }
  program.WriteSettings(options + idle);
  const long before = ResidentMegabytes();
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(driver::ControlText(*window, SearchTextId), "among idle lines");
  // The file's bytes and a copy or two; a record per line takes over ten
  // times more.
  EXPECT_LT(ResidentMegabytes() - before, 200);

  window->SearchTextEdit->SetText("saved");
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();
  const std::optional<std::string> saved = ReadFile(program.SettingsPath());
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->starts_with("[Options]\nSearchText=saved\n"));
  EXPECT_NE(saved->find(idle), std::string::npos);
}

TEST(BadSettingsFile, AFileOverSixtyFourMegabytesGivesTheDefaultsAndIsNeverWritten) {
  Watchdog watchdog(300);
  ProgramFixture program;
  program.WriteWinIni(ThreeExtensions);
  const std::string huge = "[Options]\nSearchText=unread\n" + Filler(platform::MaxProfileSize + 1);
  program.WriteSettings(huge);
  struct stat before {};
  ASSERT_EQ(stat(program.SettingsPath().c_str(), &before), 0);

  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  ExpectShown(*window, Shown{});
  window->SearchTextEdit->SetText("never written");
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();
  ASSERT_EQ(program.Main(), nullptr);

  struct stat after {};
  ASSERT_EQ(stat(program.SettingsPath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_TRUE(ReadFile(program.SettingsPath()) == huge);
  // Nothing was left beside it either.
  Texts names;
  for (const auto& entry : std::filesystem::directory_iterator(program.WindowsDirectory())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{"SEEKPAD.INI", "WIN.INI"}));
}

namespace {

struct WinIniCase {
  const char* label;
  std::string file;
  Texts offered;
};

std::vector<WinIniCase> WinIniCases() {
  const std::string longText(100000, 'k');
  return {
      {"empty", "", {}},
      {"binary", Binary(64 * 1024, 4), {}},
      {"50 MB", Filler(FiftyMegabytes) + "[Extensions]\ntxt=a\nini=b\n", {"TXT", "INI"}},
      // The key list holds whole names only: it ends before one that cannot fit.
      {"100,000-character lines",
       "[Extensions]\ntxt=" + longText + "\n" + longText + "=x\nini=y\n",
       {"TXT"}},
      {"over 64 MB", "[Extensions]\ntxt=a\n" + Filler(platform::MaxProfileSize + 1), {}},
      {"duplicate sections and keys", "[Extensions]\ntxt=a\nTXT=b\n[extensions]\nini=c\n", {"TXT"}},
      {"CRLF and LF mixed", "[Extensions]\r\ntxt=a\nini=b\r\n", {"TXT", "INI"}},
      {"no line end at the end", "[Extensions]\ntxt=a\nini=b", {"TXT", "INI"}},
      {"keys without values", "[Extensions]\ntxt=\nini\nbat=x\n", {"TXT", "BAT"}},
      {"a section without keys", "[Extensions]\n[Other]\ntxt=a\n", {}},
  };
}

}  // namespace

TEST(BadWinIni, TheGridOffersWhatIsReadableAndTheFileIsNeverWritten) {
  Watchdog watchdog(300);
  for (const WinIniCase& row : WinIniCases()) {
    SCOPED_TRACE(row.label);
    ProgramFixture program;
    program.WriteWinIni(row.file);
    MainWindow* window = program.Start();
    ASSERT_NE(window, nullptr);
    Texts offered;
    for (int n = 1; n <= ExtensionCount; ++n) {
      offered.emplace_back(ExtensionTable[n]);
    }
    EXPECT_EQ(offered, row.offered);
    driver::Click(*window, CancelButtonId);
    driver::ProcessEvents();
    ASSERT_EQ(program.Main(), nullptr);
    EXPECT_TRUE(ReadFile(program.WinIniPath()) == row.file);
  }
}
