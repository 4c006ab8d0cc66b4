// The grid of extension check boxes built from WIN.INI, and the filter that
// asks it about every file name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/posix/ascii.h"
#include "platform/core/window/check_box.h"
#include "platform/core/window/window_object.h"
#include "tests/support/program_fixture.h"

namespace driver = platform::test_driver;

namespace {

// One expected box: its control id, which is 300 plus its place in the grid counted from 1, its
// title and its position. Width and height are left out because the test expects 70 by 25 for each
// box.
struct BoxPlace {
  int id;
  std::string title;
  int x;
  int y;
};

// Gives nullptr both when no child has the id and when the child is not a check box, so callers
// assert on the result before they use it.
platform::CheckBox* Box(const MainWindow& window, int id) {
  return dynamic_cast<platform::CheckBox*>(window.ChildWithId(id));
}

}  // namespace

TEST(ExtensionGrid, OffersTheWinIniKeysUpperCasedInTheirOrder) {
  ProgramFixture program;
  // The keys come in mixed case to show the upper-casing, and zip sits under another section: if
  // it were read too, it would become a fourth box with id 304.
  program.WriteWinIni(
      "[Extensions]\ntxt=xdg-open ^.txt\nBat=xdg-open ^.bat\nini=xdg-open ^.ini\n[Other]\nzip=\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  ASSERT_EQ(ExtensionCount, 3);
  const std::vector<BoxPlace> expected = {
      {301, "TXT", 25, 78}, {302, "BAT", 105, 78}, {303, "INI", 185, 78}};
  for (const BoxPlace& place : expected) {
    SCOPED_TRACE(place.title);
    platform::CheckBox* box = Box(*window, place.id);
    ASSERT_NE(box, nullptr);
    // ExtensionBoxes and ExtensionTable count from 1 like the ids, so id 302 belongs to index 2.
    EXPECT_EQ(box, window->ExtensionBoxes[place.id - 300]);
    EXPECT_TRUE(box->IsCreatedByProgram());
    EXPECT_EQ(box->CreatedTitle(), place.title);
    EXPECT_EQ(driver::ControlText(*window, place.id), place.title);
    EXPECT_EQ(std::string(ExtensionTable[place.id - 300]), place.title);
    EXPECT_EQ(box->CreatedX(), place.x);
    EXPECT_EQ(box->CreatedY(), place.y);
    EXPECT_EQ(box->CreatedWidth(), 70);
    EXPECT_EQ(box->CreatedHeight(), 25);
    EXPECT_TRUE(box->HasWindow());
    EXPECT_FALSE(driver::IsChecked(*window, place.id));
  }
  EXPECT_EQ(window->ChildWithId(304), nullptr);
  // With three boxes in slots 1 to 3, slot 4 is the first that must stay empty.
  EXPECT_EQ(window->ExtensionBoxes[4], nullptr);

  // A click only toggles the tick.
  driver::Click(*window, 302);
  EXPECT_TRUE(driver::IsChecked(*window, 302));
  driver::Click(*window, 302);
  EXPECT_FALSE(driver::IsChecked(*window, 302));
}

TEST(ExtensionGrid, MoreThanThirtyKeysOfferTheFirstThirty) {
  ProgramFixture program;
  std::string winIni = "[Extensions]\n";
  // One key more than MaxExtensions, so that the last one has to be dropped.
  for (int i = 1; i <= 31; ++i) {
    winIni += "e" + std::to_string(i) + "=xdg-open ^.e\n";
  }
  program.WriteWinIni(winIni);
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  ASSERT_EQ(ExtensionCount, MaxExtensions);
  for (int n = 1; n <= MaxExtensions; ++n) {
    SCOPED_TRACE(n);
    platform::CheckBox* box = Box(*window, 300 + n);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->CreatedTitle(), "E" + std::to_string(n));
    // Six boxes fill a row, 80 apart across and 25 apart down. Box 7 has 6 % 6 = 0 and 6 / 6 = 1,
    // so it starts the second row at 25, 103; box 30 has 29 % 6 = 5 and 29 / 6 = 4, which gives
    // 425, 178.
    EXPECT_EQ(box->CreatedX(), 25 + 80 * ((n - 1) % 6));
    EXPECT_EQ(box->CreatedY(), 78 + 25 * ((n - 1) / 6));
  }
  EXPECT_EQ(Box(*window, 307)->CreatedX(), 25);
  EXPECT_EQ(Box(*window, 307)->CreatedY(), 103);
  EXPECT_EQ(Box(*window, 330)->CreatedX(), 425);
  EXPECT_EQ(Box(*window, 330)->CreatedY(), 178);
  EXPECT_EQ(window->ChildWithId(331), nullptr);

  // The thirty boxes still save and load (the 31st key ticks nothing).
  driver::Click(*window, 330);
  // Ticked after box 30 but expected before it in the saved list: the entries follow the order of
  // the grid, not of the clicks.
  driver::Click(*window, 309);
  window->SaveSettings();
  const std::optional<std::string> saved = program.ReadSettings();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "Count"), "2");
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "1"), "E9");
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Extensions", "2"), "E30");
}

TEST(ExtensionGrid, AKeyListLongerThanTheReadOffersTheNamesThatFit) {
  ProgramFixture program;
  // 25 names of 49 bytes: 20 of them with their NULs fill 1000 of the 1024 bytes.
  std::string winIni = "[Extensions]\n";
  std::vector<std::string> names;
  for (int i = 1; i <= 25; ++i) {
    std::string name = (i < 10 ? "k0" : "k") + std::to_string(i);
    // The number stays at the front, so the padded names remain distinct and a wrong order would
    // show.
    name.resize(49, 'x');
    names.push_back(name);
    winIni += name + "=xdg-open\n";
  }
  program.WriteWinIni(winIni);
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  // A 21st name would need 1050 bytes. The 24 bytes left over must not produce a box with a
  // cut-off name.
  ASSERT_EQ(ExtensionCount, 20);
  for (int n = 1; n <= ExtensionCount; ++n) {
    // The table counts from 1 and the vector from 0, hence the n - 1.
    EXPECT_EQ(std::string(ExtensionTable[n]),
              platform::AsciiUpper(names[static_cast<std::size_t>(n - 1)]));
  }
  EXPECT_EQ(window->ChildWithId(321), nullptr);
}

TEST(ExtensionGrid, OnlyAsciiLettersOfTheKeysAreUpperCased) {
  ProgramFixture program;
  // The two escaped bytes are one accented letter in UTF-8 and must come through unchanged, as
  // must the digit, the hyphen and the underscore. The x after them is no hex digit, so it ends
  // the escape.
  program.WriteWinIni("[Extensions]\nt\xc3\xa9x-1_z=xdg-open\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(ExtensionCount, 1);
  EXPECT_EQ(std::string(ExtensionTable[1]), "T\xc3\xa9X-1_Z");
}

TEST(ExtensionGrid, NoExtensionsSectionGivesNoBoxesAndWantsNothing) {
  ProgramFixture program;
  // The file exists and has a section, just not the one the grid is built from.
  program.WriteWinIni("[windows]\nload=\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ExtensionCount, 0);
  EXPECT_EQ(window->ChildWithId(301), nullptr);
  for (const char* name : {"NOTES.TXT", "a.b", "", "."}) {
    EXPECT_FALSE(window->ExtensionWanted(name));
  }
}

TEST(ExtensionWanted, TheLastDotsTextInAnyCaseAgainstTheTickedBoxes) {
  ProgramFixture program;
  program.WriteWinIni(
      "[Extensions]\ntxt=xdg-open ^.txt\nBat=xdg-open ^.bat\nhtml=xdg-open ^.html\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(ExtensionCount, 3);
  driver::Click(*window, 301);  // TXT
  driver::Click(*window, 303);  // HTML; BAT stays offered but unticked.

  // The rows hold only while TXT and HTML are ticked and BAT is not; the second loop below reuses
  // the names but ignores isWanted.
  const struct {
    const char* name;
    bool isWanted;
  } cases[] = {
      {"NOTES.TXT", true},  {"notes.txt", true},       {"Notes.TxT", true},
      {"index.html", true}, {"archive.tar.txt", true}, {"txt.notes.TXT", true},
      {"NOTES.TX", false},  {"NOTES.TXTX", false},     {"NOTES", false},
      {"TXT", false},       {"TXT.DOC", false},        {"notes.txt.bak", false},
      {".txt", false},     // A leading dot starts no extension.
      {"notes.", false},   // The last dot is followed by nothing.
      {"RUN.BAT", false},  // Offered, but not ticked.
      {"index.htm", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(window->ExtensionWanted(row.name), row.isWanted);
  }

  // The ticks are read at every call.
  driver::Click(*window, 301);
  // Both clicks take a tick away again, so even the names wanted above must now be refused.
  driver::Click(*window, 303);
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.name) + " with nothing ticked");
    EXPECT_FALSE(window->ExtensionWanted(row.name));
  }
  // BAT was refused while unticked; one click is enough to make it wanted, without a new start.
  driver::Click(*window, 302);
  EXPECT_TRUE(window->ExtensionWanted("run.bat"));
}
