// The rule that keeps the directory history and the recent-files list, on the
// main window's real list box (sorted style) and combo box.

#include "results/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/control_ids.h"
#include "tests/support/program_fixture.h"

namespace {

using Entries = std::vector<std::string>;

// The names E0, E1 and so on differ from the text "T" used in the rows, so a numbered list holds a
// copy of it only where With puts one.
Entries Numbered(int count) {
  Entries entries;
  for (int i = 0; i < count; ++i) {
    entries.push_back("E" + std::to_string(i));
  }
  return entries;
}

// Works on a copy, so ten and twelve stay intact for the rows that follow. An index past the end
// throws.
Entries With(Entries entries, std::size_t index, const std::string& text) {
  entries.at(index) = text;
  return entries;
}

Entries Without(Entries entries, std::vector<std::size_t> indices) {
  // The indices must be ascending: erasing from the last one back keeps the earlier positions
  // valid. With {9, 11} on twelve entries, erasing 9 first would leave eleven, and index 11 would
  // then be the end.
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    entries.erase(entries.begin() + *it);
  }
  return entries;
}

Entries Prepend(const std::string& text, Entries entries) {
  entries.insert(entries.begin(), text);
  return entries;
}

struct HistoryCase {
  const char* label;
  Entries before;
  std::string text;
  Entries after;
};

// The rows expect copies of the text to go before the length is judged. Ten entries with T last
// shrink to nine, so nothing else is dropped and the result is ten. Twelve with T last shrink to
// eleven, still ten or more, so the entry at index 9 goes too and the result is eleven.
std::vector<HistoryCase> HistoryCases() {
  const Entries ten = Numbered(10);
  const Entries twelve = Numbered(12);
  return {
      {"empty list", {}, "T", {"T"}},
      {"new text on a short list", {"b", "a"}, "T", {"T", "b", "a"}},
      {"text at the top stays", {"T", "a", "b"}, "T", {"T", "a", "b"}},
      {"text in the middle moves up", {"a", "T", "b", "c"}, "T", {"T", "a", "b", "c"}},
      {"text at the bottom moves up", {"a", "b", "T"}, "T", {"T", "a", "b"}},
      {"full list without the text drops its tenth", ten, "T", Prepend("T", Without(ten, {9}))},
      {"full list holding the text at the bottom keeps the rest", With(ten, 9, "T"), "T",
       Prepend("T", Without(ten, {9}))},
      {"full list holding the text in the middle keeps the rest", With(ten, 3, "T"), "T",
       Prepend("T", Without(ten, {3}))},
      {"every copy goes, also adjacent ones", {"a", "T", "T", "b", "T"}, "T", {"T", "a", "b"}},
      {"a list of copies only", {"T", "T", "T"}, "T", {"T"}},
      {"twelve loaded entries and a new text stay twelve", twelve, "T",
       Prepend("T", Without(twelve, {9}))},
      {"twelve loaded entries holding the text become eleven", With(twelve, 11, "T"), "T",
       Prepend("T", Without(twelve, {9, 11}))},
      {"case makes a different entry",
       {"c:\\docs", "b"},
       "C:\\DOCS",
       {"C:\\DOCS", "c:\\docs", "b"}},
      {"an empty text is an entry like any other", {"", "a", ""}, "", {"", "a"}},
      {"no sorting, whatever the list's style", {"m", "a"}, "z", {"z", "m", "a"}},
  };
}

}  // namespace

TEST(AddToHistory, KeepsBothListsNewestFirstWithoutRepeats) {
  ProgramFixture program;
  program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  for (const HistoryCase& row : HistoryCases()) {
    for (platform::ListControl* list :
         {static_cast<platform::ListControl*>(window->RecentFindsList),
          static_cast<platform::ListControl*>(window->DirectoryCombo)}) {
      const int id = list->ControlId();
      SCOPED_TRACE(std::string(row.label) + (id == RecentFindsId ? " (list box)" : " (combo box)"));
      // The rows share the two lists, so the entries left by the previous row are removed first.
      while (list->GetCount() > 0) {
        list->DeleteString(0);
      }
      for (const std::string& entry : row.before) {
        // Index -1 appends without sorting, which keeps a row such as {"m", "a"} in its written
        // order even in the sorted list box.
        list->InsertString(entry, -1);
      }

      AddToHistory(row.text, *list, MaxHistory);

      EXPECT_EQ(platform::test_driver::ListEntries(*window, id), row.after);
      EXPECT_EQ(platform::test_driver::SelectedIndex(*window, id), 0);
      // The combo box also has a text field, which must show the new top entry.
      if (id == DirectoryComboId) {
        EXPECT_EQ(platform::test_driver::ControlText(*window, DirectoryComboId), row.text);
      }
    }
  }
}
