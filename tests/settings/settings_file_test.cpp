// SEEKPAD.INI: what each stored value does to the controls at start-up, and
// what a save writes back.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/window/windows_constants.h"
#include "tests/support/program_fixture.h"
#include "tests/support/search_session.h"

namespace driver = platform::test_driver;

namespace {

using Entries = std::vector<std::string>;

// The boxes are numbered from 1 in the order of the entries in WinIni: txt, Bat, ini. Changing the
// order there changes what these ids mean.
constexpr int TxtId = ExtensionBoxId(1);
constexpr int BatId = ExtensionBoxId(2);
constexpr int IniId = ExtensionBoxId(3);

// The names are in mixed case on purpose of the checks below: SEEKPAD.INI ticks a box only by its
// upper-case name, so BAT matches the entry Bat while a stored Bat does not.
constexpr const char* WinIni =
    "[Extensions]\ntxt=xdg-open ^.txt\nBat=xdg-open ^.bat\nini=xdg-open ^.ini\n";

// What the controls and the option variables show after a start.
struct Loaded {
  // The defaults are what a start without SEEKPAD.INI shows, so a row names only the fields its
  // file changes.
  int searchFor = FileNameRadioId;
  std::string searchText = "Target String";
  int afterLaunch = AfterLaunchNormal;
  bool beep = true;
  std::vector<int> ticked;
  // With no stored directory the history is seeded with this single entry.
  Entries directories = {"C:\\"};
  Entries recent;
};

// One start of the program. A file of nullopt means that none is written, which is a different
// case from an empty string, an existing file of no bytes.
struct LoadCase {
  const char* label;
  std::optional<std::string> file;
  Loaded expected;
};

// Starts from the defaults and lets `change` alter them. A change that sets only beep to false
// leaves the other six fields as after a start without a file.
Loaded With(std::function<void(Loaded&)> change) {
  Loaded loaded;
  change(loaded);
  return loaded;
}

// Builds a section whose keys count from 1, as the program stores its lists: the entries C:\A and
// C:\B under Directories give [Directories], 1=C:\A and 2=C:\B, each on its own line.
std::string Numbered(std::string_view section, const Entries& entries) {
  std::string text = "[" + std::string(section) + "]\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += std::to_string(i + 1) + "=" + entries[i] + "\n";
  }
  return text;
}

// The suffixes count from 0 while the keys of Numbered count from 1, so in a list of twelve with
// the prefix C:\D key 12 holds C:\D11.
Entries Paths(int count, std::string_view prefix) {
  Entries entries;
  for (int i = 0; i < count; ++i) {
    entries.push_back(std::string(prefix) + std::to_string(i));
  }
  return entries;
}

// Bytes no editor wrote: control characters, a NUL, invalid UTF-8, broken lines.
std::string Junk() {
  std::string junk = "\x01\x02\xff\xfe junk\n";
  // The NUL is appended on its own, because a string built from a literal ends at the first NUL.
  junk += '\0';
  // The final line break lets a section header that follows start on its own line.
  junk += "\x80\x81=\x90\r\r\n[Junk\n=\n[]\n\xc3\n";
  return junk;
}

// One row for each rule of reading. The words are compared with their case, and the fallback for
// an unknown word is not the default: SearchFor=name gives Contents, and AfterLaunch=normal gives
// Exit. Only a missing key gives the default.
std::vector<LoadCase> LoadCases() {
  const std::string longText(300, 'x');
  const std::string longDirectory = "C:\\" + std::string(252, 'D');
  return {
      {"no file", std::nullopt, Loaded{}},
      {"empty file", "", Loaded{}},
      {"SearchFor Name", "[Options]\nSearchFor=Name\n", Loaded{}},
      {"SearchFor name in lower case", "[Options]\nSearchFor=name\n",
       With([](Loaded& l) { l.searchFor = FileContentsRadioId; })},
      {"SearchFor Contents", "[Options]\nSearchFor=Contents\n",
       With([](Loaded& l) { l.searchFor = FileContentsRadioId; })},
      {"SearchFor empty", "[Options]\nSearchFor=\n",
       With([](Loaded& l) { l.searchFor = FileContentsRadioId; })},
      {"SearchText", "[Options]\nSearchText=hello world\n",
       With([](Loaded& l) { l.searchText = "hello world"; })},
      {"SearchText longer than 255 is cut", "[Options]\nSearchText=" + longText + "\n",
       With([&](Loaded& l) { l.searchText = longText.substr(0, 255); })},
      {"AfterLaunch Minimize", "[Options]\nAfterLaunch=Minimize\n",
       With([](Loaded& l) { l.afterLaunch = AfterLaunchMinimize; })},
      {"AfterLaunch Exit", "[Options]\nAfterLaunch=Exit\n",
       With([](Loaded& l) { l.afterLaunch = AfterLaunchExit; })},
      {"AfterLaunch normal in lower case", "[Options]\nAfterLaunch=normal\n",
       With([](Loaded& l) { l.afterLaunch = AfterLaunchExit; })},
      {"AfterLaunch another word", "[Options]\nAfterLaunch=Later\n",
       With([](Loaded& l) { l.afterLaunch = AfterLaunchExit; })},
      {"Beep Off", "[Options]\nBeep=Off\n", With([](Loaded& l) { l.beep = false; })},
      {"Beep on in lower case", "[Options]\nBeep=on\n", With([](Loaded& l) { l.beep = false; })},
      {"Beep On before the Ctrl-Z ending a DOS file", "[Options]\r\nSearchText=dos\r\nBeep=On\x1A",
       With([](Loaded& l) { l.searchText = "dos"; })},
      {"Count 2", "[Extensions]\nCount=2\n1=TXT\n2=INI\n", With([](Loaded& l) {
         l.ticked = {TxtId, IniId};
       })},
      {"Count with blanks before it", "[Extensions]\nCount=\"  2\"\n1=INI\n2=BAT\n",
       With([](Loaded& l) {
         // The file stores INI before BAT, but the ticked boxes are expected in grid order, so Bat
         // comes first. The quotes in the file keep the blanks before the 2 as part of the value.
         l.ticked = {BatId, IniId};
       })},
      {"Count with a sign", "[Extensions]\nCount=+2\n1=INI\n2=BAT\n", With([](Loaded& l) {
         l.ticked = {BatId, IniId};
       })},
      {"Count with blanks after the digits", "[Extensions]\nCount=\"2 \"\n1=INI\n", Loaded{}},
      {"Count with a letter after the digits", "[Extensions]\nCount=2x\n1=TXT\n2=INI\n", Loaded{}},
      {"Count without digits", "[Extensions]\nCount=x\n1=TXT\n", Loaded{}},
      {"Count empty", "[Extensions]\nCount=\n1=TXT\n", Loaded{}},
      {"Count a sign alone", "[Extensions]\nCount=-\n1=TXT\n", Loaded{}},
      {"Count negative", "[Extensions]\nCount=-5\n1=TXT\n", Loaded{}},
      {"Count beyond 16 bits", "[Extensions]\nCount=32768\n1=TXT\n", Loaded{}},
      {"Count far beyond 16 bits", "[Extensions]\nCount=99999999999999999999\n1=TXT\n", Loaded{}},
      {"Count 32767", "[Extensions]\nCount=32767\n1=BAT\n",
       With([](Loaded& l) { l.ticked = {BatId}; })},
      {"Count above the stored names", "[Extensions]\nCount=3\n1=TXT\n",
       With([](Loaded& l) { l.ticked = {TxtId}; })},
      {"Count below the stored names", "[Extensions]\nCount=1\n1=TXT\n2=INI\n",
       With([](Loaded& l) { l.ticked = {TxtId}; })},
      {"names in lower case or not offered", "[Extensions]\nCount=3\n1=txt\n2=DOC\n3=Bat\n",
       Loaded{}},
      {"directories up to a missing key", "[Directories]\n1=C:\\A\n2=C:\\B\n4=C:\\D\n",
       With([](Loaded& l) {
         // The list ends at the first missing key: without a key 3, the directory under key 4 is
         // not read.
         l.directories = {"C:\\A", "C:\\B"};
       })},
      {"directories up to a star", "[Directories]\n1=C:\\A\n2=*\n3=C:\\C\n",
       With([](Loaded& l) { l.directories = {"C:\\A"}; })},
      {"a star first leaves the history to be seeded", "[Directories]\n1=*\n2=C:\\B\n", Loaded{}},
      {"twelve directories with repeats, as stored",
       Numbered("Directories", {"C:\\0", "C:\\1", "C:\\0", "C:\\3", "C:\\4", "C:\\5", "C:\\6",
                                "C:\\7", "C:\\8", "C:\\9", "C:\\10", "C:\\11"}),
       With([](Loaded& l) {
         // Loading neither removes the repeated C:\0 nor shortens the list. Only a save that moves
         // a directory to the top changes it.
         l.directories = {"C:\\0", "C:\\1", "C:\\0", "C:\\3", "C:\\4",  "C:\\5",
                          "C:\\6", "C:\\7", "C:\\8", "C:\\9", "C:\\10", "C:\\11"};
       })},
      {"a directory of 255 characters", "[Directories]\n1=" + longDirectory + "\n",
       With([&](Loaded& l) { l.directories = {longDirectory}; })},
      {"recent finds in stored order, not sorted",
       "[RecentFinds]\n1=C:\\Z.TXT\n2=C:\\A.TXT\n3=C:\\M.TXT\n", With([](Loaded& l) {
         // The order of the keys is the order of the list; sorting would put C:\A.TXT first.
         l.recent = {"C:\\Z.TXT", "C:\\A.TXT", "C:\\M.TXT"};
       })},
      {"500 recent finds", Numbered("RecentFinds", Paths(500, "C:\\F")),
       With([](Loaded& l) { l.recent = Paths(500, "C:\\F"); })},
      {"binary junk does not hide the valid lines",
       Junk() + "\n[Options]\nSearchText=kept\n\x7f\x1b[2J\n[Directories]\n1=C:\\KEPT\n",
       With([](Loaded& l) {
         // Both sections are found although junk stands before each of them, including a header
         // without its closing bracket and an empty one.
         l.searchText = "kept";
         l.directories = {"C:\\KEPT"};
       })},
  };
}

}  // namespace

TEST(LoadSettings, EachStoredValueSetsTheControls) {
  for (const LoadCase& row : LoadCases()) {
    SCOPED_TRACE(row.label);
    // Each row gets its own fixture, so no settings file of an earlier row is read by a later one.
    ProgramFixture program;
    program.WriteWinIni(WinIni);
    if (row.file) {
      program.WriteSettings(*row.file);
    }
    AfterLaunchMode = 0;
    // The globals keep their values from row to row. Starting from the opposite of the expected
    // value makes the check fail if loading leaves the variable alone.
    BeepWhenFound = !row.expected.beep;

    const auto started = std::chrono::steady_clock::now();
    MainWindow* window = program.Start();
    ASSERT_NE(window, nullptr);
    // A generous limit that still catches a start that hangs on a row such as Count=32767 with one
    // stored name, or on the 500 recent finds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // Both radio buttons are checked, as one being on does not prove that the other is off.
    const int other =
        row.expected.searchFor == FileNameRadioId ? FileContentsRadioId : FileNameRadioId;
    EXPECT_TRUE(driver::IsChecked(*window, row.expected.searchFor));
    EXPECT_FALSE(driver::IsChecked(*window, other));
    EXPECT_EQ(driver::ControlText(*window, SearchTextId), row.expected.searchText);
    EXPECT_EQ(AfterLaunchMode, row.expected.afterLaunch);
    EXPECT_EQ(BeepWhenFound, row.expected.beep);
    EXPECT_EQ(TickedBoxes(*window), row.expected.ticked);
    EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId), row.expected.directories);
    // The field shows the first entry of the history. Every row expects at least one directory, so
    // front() has something to return.
    EXPECT_EQ(driver::ControlText(*window, DirectoryComboId), row.expected.directories.front());
    EXPECT_EQ(driver::ListEntries(*window, RecentFindsId), row.expected.recent);
  }
}

// Starts from a file with known lists, changes the controls and the option variables, and leaves
// with Cancel, which saves. The saved text is then compared key by key, together with the parts of
// the file the program does not own.
TEST(SaveSettings, WritesEveryValueInItsFormAndOrder) {
  ProgramFixture program;
  program.WriteWinIni(WinIni);
  program.WriteSettings(
      "; kept as it is\n[Options]\nSearchFor=Name\n"
      "[Directories]\n1=C:\\A\n2=C:\\B\n3=C:\\C\n4=C:\\D\n"
      "[RecentFinds]\n1=C:\\R1.TXT\n2=C:\\R2.TXT\n[Mine]\nkey=value\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  driver::Click(*window, FileContentsRadioId);
  driver::Type(*window, SearchTextId, "Some Text");
  driver::Click(*window, IniId);  // Ticked before TXT, saved after it: grid order.
  driver::Click(*window, TxtId);
  // The third directory is picked; the save moves it to the top.
  window->DirectoryCombo->SetSelIndex(2);
  // The option variables are set directly, without the dialog, since the save takes its words from
  // them.
  AfterLaunchMode = AfterLaunchMinimize;
  BeepWhenFound = false;
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();
  // The main window is gone at this point, so the file is read after the save made on leaving.
  ASSERT_EQ(program.Main(), nullptr);

  const std::optional<std::string> saved = program.ReadSettingsOnDisk();
  ASSERT_TRUE(saved.has_value());
  // Each name is a section and a key joined by a slash, split again in the loop. The directories
  // follow from picking index 2 of A, B, C, D: C moves to the top and the others keep their order,
  // giving C, A, B, D.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Options/SearchFor", "Contents"},
      {"Options/SearchText", "Some Text"},
      {"Options/AfterLaunch", "Minimize"},
      {"Options/Beep", "Off"},
      {"Extensions/Count", "2"},
      {"Extensions/1", "TXT"},
      {"Extensions/2", "INI"},
      {"Directories/1", "C:\\C"},
      {"Directories/2", "C:\\A"},
      {"Directories/3", "C:\\B"},
      {"Directories/4", "C:\\D"},
      {"RecentFinds/1", "C:\\R1.TXT"},
      {"RecentFinds/2", "C:\\R2.TXT"},
      {"Mine/key", "value"},
  };
  for (const auto& [where, value] : expected) {
    SCOPED_TRACE(where);
    const auto slash = where.find('/');
    EXPECT_EQ(ProgramFixture::IniValue(*saved, where.substr(0, slash), where.substr(slash + 1)),
              value);
  }
  // A missing key 3 and key 5 show that the lists end after two extensions and four directories.
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "3"), std::nullopt);
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Directories", "5"), std::nullopt);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // file still begins with the comment.
  EXPECT_EQ(saved->rfind("; kept as it is\n", 0), 0u) << "the rest of the file stays";
}

TEST(SaveSettings, TheOptionWordsRoundTrip) {
  // The last row holds a mode that is none of the three known ones. It is saved as Exit, so the
  // number itself is lost.
  const struct {
    int mode;
    bool beep;
    const char* afterLaunch;
    const char* beepWord;
  } rows[] = {
      {AfterLaunchNormal, true, "Normal", "On"},
      {AfterLaunchMinimize, false, "Minimize", "Off"},
      {AfterLaunchExit, true, "Exit", "On"},
      {7, false, "Exit", "Off"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.afterLaunch);
    ProgramFixture program;
    program.WriteWinIni(WinIni);
    MainWindow* window = program.Start();
    ASSERT_NE(window, nullptr);
    AfterLaunchMode = row.mode;
    BeepWhenFound = row.beep;
    // Saving by a direct call keeps the program running, so the test can stop and start it again
    // within the same fixture.
    window->SaveSettings();
    const std::optional<std::string> saved = program.ReadSettings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "AfterLaunch"), row.afterLaunch);
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "Beep"), row.beepWord);
    // The controls were not touched, so the save writes out their defaults, including a Count of 0
    // and the seeded directory.
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchFor"), "Name");
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchText"), "Target String");
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "Count"), "0");
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Directories", "1"), "C:\\");

    program.Stop();
    window = program.Start();
    ASSERT_NE(window, nullptr);
    // Mode 7 was stored as the word Exit and therefore comes back as AfterLaunchExit; the three
    // known modes come back unchanged.
    EXPECT_EQ(AfterLaunchMode, row.mode == 7 ? AfterLaunchExit : row.mode);
    EXPECT_EQ(BeepWhenFound, row.beep);
  }
}

// A save writes the keys it needs and deletes none, so a shorter list leaves old keys behind it.
// This test follows such leftovers in both lists, through the save and into the next start.
TEST(SaveSettings, LeftoverKeysOfALongerSave) {
  ProgramFixture program;
  program.WriteWinIni(WinIni);
  Entries twelve = Paths(12, "C:\\D");
  // Five extension names are stored but Count is 3, so keys 4 and 5 are leftovers from the
  // beginning.
  program.WriteSettings("[Extensions]\nCount=3\n1=TXT\n2=BAT\n3=INI\n4=TXT\n5=TXT\n" +
                        Numbered("Directories", twelve));
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  // The starting state is asserted first, because the expected leftovers below only follow if all
  // three boxes and all twelve directories were loaded.
  ASSERT_EQ(TickedBoxes(*window), (std::vector<int>{TxtId, BatId, IniId}));
  ASSERT_EQ(driver::ListEntries(*window, DirectoryComboId), twelve);

  driver::Click(*window, BatId);  // Two ticked now.
  // Picking the last of twelve: it moves up, and the tenth of the other
  // eleven goes, so eleven entries are written and key 12 keeps its old value.
  window->DirectoryCombo->SetSelIndex(11);
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();

  const std::optional<std::string> saved = program.ReadSettingsOnDisk();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "Count"), "2");
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "1"), "TXT");
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "2"), "INI");
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "3"), "INI") << "left as it was";

  // C:\D11 moves to the top. Of the remaining C:\D0 to C:\D10 the tenth is C:\D9, which is
  // dropped, so C:\D10 follows directly after C:\D8.
  Entries written = {"C:\\D11", "C:\\D0", "C:\\D1", "C:\\D2", "C:\\D3", "C:\\D4",
                     "C:\\D5",  "C:\\D6", "C:\\D7", "C:\\D8", "C:\\D10"};
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Directories", std::to_string(i + 1)), written[i]);
  }
  // Eleven entries fill keys 1 to 11, so key 12 still has the value it was loaded with.
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Directories", "12"), "C:\\D11");

  // Cancel has ended the first run, so the program can be started again on the file it saved.
  window = program.Start();
  ASSERT_NE(window, nullptr);
  // Count is 2, so the INI left under key 3 is not read a second time.
  EXPECT_EQ(TickedBoxes(*window), (std::vector<int>{TxtId, IniId}));
  // The directories have no count and are read up to a missing key. The old key 12 follows key 11
  // without a gap, so C:\D11 appears both at the top and at the end.
  written.push_back("C:\\D11");
  EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId), written) << "the leftover is read back";
}

TEST(SaveSettings, WithTheTopDirectorySelectedTheHistoryStaysAsLoaded) {
  ProgramFixture program;
  program.WriteWinIni(WinIni);
  const Entries stored = {"C:\\A", "C:\\B", "C:\\A"};  // A repeat, as a file may hold.
  program.WriteSettings(Numbered("Directories", stored));
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  // Nothing was picked, so the top entry is still the current one. The save has nothing to move
  // and must not remove the repeated C:\A either.
  window->SaveSettings();
  const std::optional<std::string> saved = program.ReadSettings();
  ASSERT_TRUE(saved.has_value());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Directories", std::to_string(i + 1)), stored[i]);
  }
  // Saving must leave the list in the window as it was too, not only the stored one.
  EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId), stored);
}

TEST(SaveSettings, KeepsWhatItDoesNotUnderstandInTheFile) {
  ProgramFixture program;
  program.WriteWinIni(WinIni);
  const std::string junk = Junk();
  // The junk stands at the very start of the file, so its bytes can be compared by position after
  // the save.
  program.WriteSettings(junk + "[Options]\nSearchText=old\n[Unknown]\nx=y\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  driver::Type(*window, SearchTextId, "new");
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();

  const std::optional<std::string> saved = program.ReadSettingsOnDisk();
  ASSERT_TRUE(saved.has_value());
  // The strings carry their lengths, so the comparison goes on past the NUL and covers every byte
  // of the junk.
  EXPECT_EQ(saved->substr(0, junk.size()), junk);
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchText"), "new");
  // An unknown section behind the changed one survives as well, though the new text before it may
  // have another length.
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Unknown", "x"), "y");
}

// A line break that comes in with a paste or a drop shows as a blank in a
// single-line field; Find, the history and SEEKPAD.INI all get that text.
TEST(SaveSettings, PastedLineBreaksAreSavedAsTheFieldShowsThem) {
  enum class Way { Paste, Drop };
  for (Way way : {Way::Paste, Way::Drop}) {
    SCOPED_TRACE(way == Way::Paste ? "pasted" : "dropped");
    search_session::SearchSession session({"txt"});
    // The file is found only if both line breaks have become blanks: one in the directory name,
    // one in the file name.
    session.tree.Write("a b/line one line two.txt", "x");
    MainWindow* window = session.Start();
    ASSERT_NE(window, nullptr);
    session.Tick("TXT");
    driver::Click(*window, FileNameRadioId);
    // Both fields are emptied first, so that what is pasted or dropped is their whole text.
    window->SearchTextEdit->SetText("");
    window->DirectoryCombo->SetText("");
    // Paste and Drop take the same arguments, so one variable serves both ways and the steps after
    // it are shared.
    const auto put = way == Way::Paste ? driver::Paste : driver::Drop;
    put(*window, SearchTextId, "line one\nline two");
    put(*window, DirectoryComboId, "D:\\a\nb");
    EXPECT_EQ(driver::ControlText(*window, SearchTextId), "line one line two");
    EXPECT_EQ(driver::ControlText(*window, DirectoryComboId), "D:\\a b");

    const search_session::FindOutcome found = session.ClickFind();
    ASSERT_NE(found.results, nullptr);
    // The result shows that Find searched with the text the fields display. The directory keeps
    // its lower-case letters here, unlike in the history below.
    EXPECT_EQ(driver::ListEntries(*found.results, ResultsListId),
              Entries{"D:\\a b\\line one line two.txt"});
    driver::Click(*window, CancelButtonId);
    driver::ProcessEvents();
    ASSERT_EQ(session.program.Main(), nullptr);

    const std::optional<std::string> saved = session.program.ReadSettingsOnDisk();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchText"), "line one line two");
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Directories", "1"), "D:\\A B");
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Directories", "2"), "C:\\");
  }
}

// A tab that comes in with a paste or a drop stays a tab: the contents are
// searched for it, not for a blank, and SEEKPAD.INI keeps it.
TEST(SaveSettings, APastedTabIsSearchedForAndSavedAsATab) {
  enum class Way { Paste, Drop };
  for (Way way : {Way::Paste, Way::Drop}) {
    SCOPED_TRACE(way == Way::Paste ? "pasted" : "dropped");
    search_session::SearchSession session({"txt"});
    // The two files differ only in the character between the words, so the search result tells
    // which one was looked for.
    session.tree.Write("tab.txt", "one\ttwo");
    session.tree.Write("blank.txt", "one two");
    MainWindow* window = session.Start();
    ASSERT_NE(window, nullptr);
    session.Tick("TXT");
    // The contents have to be searched here, since the names of the two files do not hold the
    // text.
    driver::Click(*window, FileContentsRadioId);
    window->SearchTextEdit->SetText("");
    window->DirectoryCombo->SetText("D:\\");
    const auto put = way == Way::Paste ? driver::Paste : driver::Drop;
    put(*window, SearchTextId, "one\ttwo");
    EXPECT_EQ(driver::ControlText(*window, SearchTextId), "one\ttwo");

    const search_session::FindOutcome found = session.ClickFind();
    ASSERT_NE(found.results, nullptr);
    // Had the tab turned into a blank on its way to the search, blank.txt would be listed in place
    // of tab.txt.
    EXPECT_EQ(driver::ListEntries(*found.results, ResultsListId), Entries{"D:\\tab.txt"});
    driver::Click(*window, CancelButtonId);
    driver::ProcessEvents();
    ASSERT_EQ(session.program.Main(), nullptr);
    const std::optional<std::string> saved = session.program.ReadSettingsOnDisk();
    ASSERT_TRUE(saved.has_value());
    // The tab must also pass through the save unchanged, neither replaced by a blank nor cutting
    // the value short.
    EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchText"), "one\ttwo");
  }
}
