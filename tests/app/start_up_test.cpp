// Start-up, the main window's closing table, and the keys that close nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/window/window_class.h"
#include "platform/core/window/window_object.h"
#include "platform/core/window/windows_constants.h"
#include "tests/support/program_fixture.h"

namespace driver = platform::test_driver;

namespace {

// Runs the program's main window inside the test process and checks it against the two INI files
// it works with: WIN.INI supplies the extension boxes, SEEKPAD.INI the stored settings. A test
// writes the files it wants into its own ProgramFixture before Start, because the window takes its
// contents from them as it starts; files left out stand for a fresh machine. The driver then
// types, clicks and reads controls by id, and the settings file is read back to see what a way of
// closing kept. A window pointer is good only until its window closes, so a further Start supplies
// a new one.
constexpr const char* ThreeExtensions =
    "[windows]\nload=\n[Extensions]\ntxt=xdg-open ^.txt\nBat=xdg-open ^.bat\nini=xdg-open ^.ini\n";

// The key names of a section of an INI text, in file order.
std::vector<std::string> KeyNames(const std::string& text, const std::string& section) {
  // For ThreeExtensions and "Extensions" this yields txt, Bat, ini in their own spelling; "load"
  // is left out because it stands under another header. An absent section gives an empty list.
  std::vector<std::string> names;
  std::string line;
  std::istringstream lines(text);
  bool inSection = false;
  while (std::getline(lines, line)) {
    // getline removes only the line feed, so with CRLF endings the carriage return would stay and
    // no header would compare equal.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty() && line.front() == '[') {
      // Any line that begins with a bracket decides the flag anew, so the next header ends the
      // section. The comparison is case-sensitive and takes the whole line.
      inSection = line == "[" + section + "]";
    } else if (inSection && !line.empty() && line.front() != ';' &&
               line.find('=') != std::string::npos) {
      names.push_back(line.substr(0, line.find('=')));
    }
  }
  return names;
}

// What a user changes between two runs: the search text, a tick, the mode.
void ChangeEverything(MainWindow& window) {
  // Typing replaces the old text only because a start leaves the search text wholly selected, so
  // call this right after Start.
  driver::Type(window, SearchTextId, "changed");
  // With ThreeExtensions, 302 is the box of the second key, Bat. A click toggles it, so it has to
  // be unticked beforehand.
  driver::Click(window, 302);
  driver::Click(window, FileContentsRadioId);
}

}  // namespace

TEST(StartUp, FirstStartOnAFreshMachineShowsTheDefaults) {
  ProgramFixture program;  // No WIN.INI, no SEEKPAD.INI.
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  EXPECT_EQ(driver::FindWindow("Seekpad"), window);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_TRUE(driver::IsChecked(*window, FileNameRadioId));
  EXPECT_FALSE(driver::IsChecked(*window, FileContentsRadioId));
  EXPECT_EQ(driver::ControlText(*window, SearchTextId), "Target String");
  // "Target String" has 13 characters, so the pair 0 and 13 spans the whole text.
  EXPECT_EQ(driver::Selection(*window, SearchTextId), std::make_pair(0, 13));
  EXPECT_EQ(driver::FocusedControlId(*window), SearchTextId);
  EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId), std::vector<std::string>{"C:\\"});
  EXPECT_EQ(driver::ControlText(*window, DirectoryComboId), "C:\\");
  EXPECT_TRUE(driver::ListEntries(*window, RecentFindsId).empty());
  EXPECT_EQ(AfterLaunchMode, AfterLaunchNormal);
  EXPECT_TRUE(BeepWhenFound);

  // The window class of its own shows the program's icon when minimised.
  const platform::WindowClass* windowClass = platform::FindWindowClass("Seekpad");
  ASSERT_NE(windowClass, nullptr);
  EXPECT_TRUE(windowClass->icon);
  EXPECT_EQ(windowClass->icon.resource, platform::LoadIcon("MINIMIZE1").resource);
  EXPECT_EQ(windowClass->style, platform::CS_HREDRAW | platform::CS_VREDRAW);
  EXPECT_EQ(windowClass->cursor, platform::Cursor::Arrow);

  // The grid offers the keys of the WIN.INI the platform wrote, upper-cased.
  std::ifstream in(program.WinIniPath(), std::ios::binary);
  ASSERT_TRUE(in) << "the platform writes a default WIN.INI";
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> expected;
  // The expected titles come from the file itself, so the test holds whatever extensions the
  // default WIN.INI lists.
  for (const auto& name : KeyNames(text, "Extensions")) {
    expected.push_back(platform::AsciiUpper(name));
  }
  // Without this minimum, an empty section and an empty grid would compare equal and prove
  // nothing.
  ASSERT_GE(expected.size(), 3u);
  // The grid holds at most MaxExtensions boxes; keys beyond that number in file order get none.
  if (expected.size() > MaxExtensions) {
    expected.resize(MaxExtensions);
  }
  std::vector<std::string> titles;
  // Box numbers start at 1. Reading up to ExtensionCount makes the comparison below fail also when
  // the program counted too many or too few keys.
  for (int n = 1; n <= ExtensionCount; ++n) {
    titles.push_back(driver::ControlText(*window, ExtensionBoxId(n)));
  }
  EXPECT_EQ(titles, expected);
  EXPECT_TRUE(TickedBoxes(*window).empty());

  program.Stop();
  EXPECT_FALSE(program.ReadSettings().has_value()) << "starting and closing writes nothing";
}

TEST(StartUp, ShowsTheStoredSettingsWithTheSearchTextSelected) {
  ProgramFixture program;
  program.WriteWinIni(ThreeExtensions);
  program.WriteSettings(
      "[Options]\nSearchFor=Contents\nSearchText=needle in a "
      "haystack\nAfterLaunch=Minimize\nBeep=Off\n"
      "[Extensions]\nCount=1\n1=BAT\n"
      "[Directories]\n1=C:\\DOCS\n2=D:\\\n"
      "[RecentFinds]\n1=C:\\DOCS\\A.TXT\n2=C:\\B.INI\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  EXPECT_FALSE(driver::IsChecked(*window, FileNameRadioId));
  EXPECT_TRUE(driver::IsChecked(*window, FileContentsRadioId));
  // This text has 20 characters, against 13 for the default, so the selection's end tells which of
  // the two was selected.
  EXPECT_EQ(driver::ControlText(*window, SearchTextId), "needle in a haystack");
  // The selection covers the loaded text, not the template's.
  EXPECT_EQ(driver::Selection(*window, SearchTextId), std::make_pair(0, 20));
  EXPECT_EQ(driver::FocusedControlId(*window), SearchTextId);
  // The stored history is all there is: the Windows drive's root is not added.
  EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId),
            (std::vector<std::string>{"C:\\DOCS", "D:\\"}));
  EXPECT_EQ(driver::ControlText(*window, DirectoryComboId), "C:\\DOCS");
  EXPECT_EQ(driver::SelectedIndex(*window, DirectoryComboId), 0);
  EXPECT_EQ(driver::ListEntries(*window, RecentFindsId),
            (std::vector<std::string>{"C:\\DOCS\\A.TXT", "C:\\B.INI"}));
  // The 1 in "1=BAT" is a position in the stored list, not a box number: the entry is matched by
  // name to the key Bat, which is second in WIN.INI.
  EXPECT_EQ(TickedBoxes(*window), std::vector<int>{302});
  EXPECT_EQ(AfterLaunchMode, AfterLaunchMinimize);
  EXPECT_FALSE(BeepWhenFound);
  // The field shows the entry too: what the user types goes on from it.
  driver::PressKey(*window, platform::Key::Tab);
  ASSERT_EQ(driver::FocusedControlId(*window), DirectoryComboId);
  // Tab selects the field's whole text; Right drops the selection and leaves the cursor at the
  // end, so the typing appends instead of replacing C:\DOCS.
  driver::PressKey(*window, platform::Key::Right);
  driver::Type(*window, DirectoryComboId, "\\SUB");
  EXPECT_EQ(window->DirectoryCombo->GetText(), "C:\\DOCS\\SUB");
}

TEST(StartUp, AnEmptySavedSearchTextIsFocusedWithNothingSelected) {
  ProgramFixture program;
  program.WriteWinIni(ThreeExtensions);
  // A key stored with an empty value must stay empty; it must not fall back to "Target String",
  // which shows when there is no settings file.
  program.WriteSettings("[Options]\nSearchText=\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(driver::ControlText(*window, SearchTextId), "");
  EXPECT_EQ(driver::Selection(*window, SearchTextId), std::make_pair(0, 0));
  EXPECT_EQ(driver::FocusedControlId(*window), SearchTextId);
}

TEST(Closing, SystemMenuDiscardsTheChangesAndCancelKeepsThem) {
  ProgramFixture program;
  program.WriteWinIni(ThreeExtensions);
  // Kept in a variable because the file must still equal it exactly after the first run.
  const std::string stored = "[Options]\nSearchFor=Name\nSearchText=old text\n";
  program.WriteSettings(stored);

  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  ChangeEverything(*window);
  driver::CloseFromSystemMenu(*window);
  driver::ProcessEvents();
  EXPECT_EQ(program.Main(), nullptr) << "the system menu's Close ends the program";
  EXPECT_EQ(driver::FindWindow("Seekpad"), nullptr);
  EXPECT_EQ(program.ReadSettingsOnDisk(), stored) << "closing from the system menu saves nothing";

  // The same fixture starts again on the same files, so the old values showing here prove that the
  // discarded changes survived neither on disk nor in memory.
  window = program.Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(driver::ControlText(*window, SearchTextId), "old text");
  EXPECT_TRUE(driver::IsChecked(*window, FileNameRadioId));
  EXPECT_TRUE(TickedBoxes(*window).empty());

  ChangeEverything(*window);
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();
  EXPECT_EQ(program.Main(), nullptr) << "Cancel ends the program";
  EXPECT_EQ(driver::FindWindow("Seekpad"), nullptr);
  // The file is on disk once the response has returned, without any help.
  const std::optional<std::string> saved = program.ReadSettingsOnDisk();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchText"), "changed");
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchFor"), "Contents");
  // The saved name is the upper-cased BAT, though WIN.INI spells it Bat.
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "1"), "BAT");

  // A third run closes the circle: what Cancel wrote must also be read back into the controls.
  window = program.Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(driver::ControlText(*window, SearchTextId), "changed");
  EXPECT_TRUE(driver::IsChecked(*window, FileContentsRadioId));
  EXPECT_EQ(TickedBoxes(*window), std::vector<int>{302});
}

TEST(Closing, EscapeAndEnterInTheSearchTextCloseNothing) {
  ProgramFixture program;
  program.WriteWinIni(ThreeExtensions);
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  driver::AnswerMessageBoxes();
  // Empties the record of message boxes, so that the check at the end sees only those raised by
  // the keys.
  driver::TakeMessageBoxes();
  const std::vector<std::string> directories = driver::ListEntries(*window, DirectoryComboId);

  // Escape comes both before and after Enter, so it is also tried once Enter has been handled.
  for (platform::Key key : {platform::Key::Escape, platform::Key::Enter, platform::Key::Escape}) {
    driver::PressKey(*window, key);
    driver::ProcessEvents();
    // This has to stop the test, since the checks after it use the window, which would be gone if
    // a key had closed it.
    ASSERT_EQ(program.Main(), window);
    EXPECT_EQ(driver::FindWindow("Seekpad"), window);
    EXPECT_EQ(driver::ControlText(*window, SearchTextId), "Target String");
    EXPECT_EQ(driver::FocusedControlId(*window), SearchTextId);
    EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId), directories);
  }
  // A Find leaves one trace or another: a message box when nothing matches, a results window when
  // something does. The directory list compared in the loop would show a new history entry.
  EXPECT_TRUE(driver::TakeMessageBoxes().empty()) << "no Find ran";
  EXPECT_EQ(driver::TopLevelWindows().size(), 1u) << "no results window opened";
  EXPECT_FALSE(program.ReadSettings().has_value()) << "nothing was saved";
}

TEST(RecentFinds, ADoubleClickLaunchesTheEntryAndASingleClickOnlySelects) {
  ProgramFixture program;
  const std::string log = program.Root() / "launched.log";
  // The script appends its first argument as one line per run, so the log shows both which file
  // was launched and how often.
  const std::string recorder =
      program.Root().Write("record.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
  // The script is started as a program, so it needs the execute permission.
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  // The caret stands for the file's path without its extension: for C:\second.txt the script
  // receives the path of second.txt under the drive's root.
  program.WriteWinIni("[Extensions]\ntxt=" + recorder + " ^.txt\n");
  program.Root().Write("c/first.txt", "1");
  program.Root().Write("c/second.txt", "2");
  program.WriteSettings("[RecentFinds]\n1=C:\\first.txt\n2=C:\\second.txt\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  driver::AnswerMessageBoxes();
  driver::TakeMessageBoxes();

  // List entries count from 0, so 1 is C:\second.txt. Using the lower entry lets the move to the
  // top show after the double click.
  driver::ClickListEntry(*window, RecentFindsId, 1);
  driver::ProcessEvents();
  EXPECT_EQ(driver::SelectedIndex(*window, RecentFindsId), 1);
  EXPECT_EQ(driver::ListEntries(*window, RecentFindsId),
            (std::vector<std::string>{"C:\\first.txt", "C:\\second.txt"}));

  driver::DoubleClickListEntry(*window, RecentFindsId, 1);
  driver::ProcessEvents();
  EXPECT_TRUE(driver::TakeMessageBoxes().empty());
  // The launched file goes to the top; the main window stays (after-launch Normal).
  EXPECT_EQ(driver::ListEntries(*window, RecentFindsId),
            (std::vector<std::string>{"C:\\second.txt", "C:\\first.txt"}));
  EXPECT_EQ(program.Main(), window);

  // The launched program runs on its own; wait for what it recorded.
  std::string launched;
  // Waits at most 100 times 50 ms, about five seconds. The file is opened anew on each pass
  // because it may not exist yet; if nothing arrives, launched stays empty and the comparison
  // below fails.
  for (int i = 0; i < 100 && launched.empty(); ++i) {
    std::ifstream in(log);
    std::getline(in, launched);
    if (launched.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  EXPECT_EQ(launched, program.DriveRoot() + "/second.txt");
  // Reads the whole log again, because the loop took only its first line; a second launch, even of
  // the same file, would add another line.
  std::ifstream in(log);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, launched + "\n") << "the single click launched nothing";
}
