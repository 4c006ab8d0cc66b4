// A message box blocks the window that owns it and no other, as the dialogs
// do: a failed launch's box leaves the main window usable, an invalid
// directory's box leaves the results windows usable.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "tests/support/search_session.h"

namespace {

namespace driver = platform::test_driver;
using search_session::Mode;
using search_session::SearchSession;

TEST(MessageBoxOwner, ABoxBlocksItsOwnerOnly) {
  SearchSession session;
  const std::string doomed = session.tree.Write("gone.txt", "x");
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  session.Tick("TXT");
  platform::WindowObject* results = session.Find("GONE", "D:\\", Mode::Names).results;
  ASSERT_NE(results, nullptr);
  // The launch finds no file.
  std::filesystem::remove(doomed);

  // While the box is up, a click on its owner does nothing and a click on
  // the other window takes effect.
  struct Row {
    const char* label;
    platform::WindowObject* owner;
    platform::WindowObject* other;
    std::function<void()> showBox;
    std::function<void()> clickOwner;
    std::function<void()> clickOther;
    std::function<bool()> tookOtherClick;
  };
  const Row rows[] = {
      {"a failed launch", results, window, [&] { driver::Click(*results, LaunchButtonId); },
       [&] { driver::Click(*results, ResultsCancelId); },
       [&] { driver::Click(*window, FileContentsRadioId); },
       [&] { return driver::IsChecked(*window, FileContentsRadioId); }},
      {"an invalid directory", window, results,
       [&] {
         window->DirectoryCombo->SetText("D:\\NO SUCH DIRECTORY");
         driver::Click(*window, FindButtonId);
       },
       [&] { driver::Click(*window, CancelButtonId); },
       [&] { driver::Click(*results, ResultsCancelId); },
       [&] { return !SearchSession::IsShown(results); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    driver::TakeMessageBoxes();
    bool ran = false;
    // Runs inside the box's own loop, before the driver answers it.
    driver::Post([&] {
      ran = true;
      EXPECT_TRUE(driver::IsBlockedByModal(*row.owner));
      EXPECT_FALSE(driver::IsBlockedByModal(*row.other));
      row.clickOwner();
      row.clickOther();
      driver::ProcessEvents();
      EXPECT_TRUE(SearchSession::IsShown(row.owner)) << "the owner took the click";
      EXPECT_TRUE(row.tookOtherClick()) << "the other window took no click";
    });
    row.showBox();
    driver::ProcessEvents();
    EXPECT_TRUE(ran);
    const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].ownerCaption, row.owner->GetCaption());
    EXPECT_FALSE(driver::IsBlockedByModal(*row.owner)) << "the answered box still blocks";
  }
  EXPECT_FALSE(session.program.ReadSettings().has_value()) << "Cancel saved the settings";
}

}  // namespace
