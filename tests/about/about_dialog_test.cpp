// The about box: its text, shown once per opening, that never shows a caret
// or a highlight.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about/about_dialog.h"
#include "platform/dialog.h"
#include "platform/window_object.h"
#include "platform/windows_constants.h"
#include "support/program_fixture.h"

namespace driver = platform::TestDriver;

namespace {

constexpr int AboutId = 111;
constexpr int ProductNameId = 601;
constexpr int AboutTextId = 602;
constexpr int OkId = 603;

constexpr std::string_view FirstParagraph =
    "Seekpad helps you find and launch files on your computer's fixed and floppy disks.  "
    "You may search for a file by name or by contents.  For speed, you may restrict the "
    "search to specific filename extensions and directories.  The last 10 files found and "
    "launched are provided in a menu for quicker launching in the future.\r\n\r\n";

struct Opening {
  bool ran = false;
  std::string caption;
  std::string text;
  std::string productName;
};

Opening OpenAbout(MainWindow& window, const std::function<void(platform::WindowObject&)>& more) {
  Opening opening;
  driver::WhenModal([&](platform::WindowObject& dialog) {
    opening.ran = true;
    opening.caption = driver::Caption(dialog);
    opening.text = driver::ControlText(dialog, AboutTextId);
    opening.productName = driver::ControlText(dialog, ProductNameId);
    more(dialog);
    driver::Click(dialog, OkId);
  });
  driver::Click(window, AboutId);
  driver::ProcessEvents();
  return opening;
}

}  // namespace

TEST(AboutDialog, ShowsTheSameTextAtEveryOpening) {
  ProgramFixture program;
  program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  const Opening first = OpenAbout(*window, [](platform::WindowObject&) {});
  const Opening second = OpenAbout(*window, [](platform::WindowObject&) {});
  ASSERT_TRUE(first.ran);
  ASSERT_TRUE(second.ran);
  EXPECT_EQ(first.caption, "About Seekpad");
  EXPECT_EQ(first.productName, "Seekpad 1.0");
  EXPECT_EQ(second.text, first.text) << "the second opening must not append the text again";

  const std::string& text = first.text;
  EXPECT_EQ(text.substr(0, FirstParagraph.size()), FirstParagraph);
  EXPECT_LE(text.size(), 2047u);
  // Further paragraphs follow, each but the last ended by an empty line.
  const std::string rest = text.substr(FirstParagraph.size());
  EXPECT_FALSE(rest.empty());
  EXPECT_NE(rest.find("\r\n\r\n"), std::string::npos) << "at least two further paragraphs";
  EXPECT_NE(rest.back(), '\n');
  EXPECT_EQ(rest.find("\r\n\r\n\r\n"), std::string::npos);
  EXPECT_EQ(program.Main(), window);
}

TEST(AboutDialog, TheTextTakesNeitherCaretNorHighlight) {
  ProgramFixture program;
  program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  std::pair<int, int> selectionAfterTab{-1, -1};
  std::string textAfterTyping;
  int focusedAfterTab = -1;
  bool productNameDisabled = false;
  const Opening opening = OpenAbout(*window, [&](platform::WindowObject& dialog) {
    // The text, the first tab stop, has the focus at first; Tab goes to OK
    // and a second Tab comes back to the text (the product name is disabled).
    driver::PressKey(dialog, platform::Key::Tab);
    driver::PressKey(dialog, platform::Key::Tab);
    focusedAfterTab = driver::FocusedControlId(dialog);
    selectionAfterTab = driver::Selection(dialog, AboutTextId);
    driver::Type(dialog, AboutTextId, "xyz");
    textAfterTyping = driver::ControlText(dialog, AboutTextId);
    productNameDisabled = focusedAfterTab != ProductNameId;
  });
  ASSERT_TRUE(opening.ran);
  EXPECT_EQ(focusedAfterTab, AboutTextId);
  EXPECT_TRUE(productNameDisabled);
  EXPECT_EQ(selectionAfterTab.first, selectionAfterTab.second) << "no highlighted selection";
  EXPECT_EQ(textAfterTyping, opening.text) << "the text is read-only";
}
