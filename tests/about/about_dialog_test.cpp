// The about box: its text, shown once per opening, that never shows a caret
// or a highlight.

#include "about/about_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/window/dialog.h"
#include "platform/core/window/window_object.h"
#include "platform/core/window/windows_constants.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_dir.h"

namespace driver = platform::test_driver;

namespace {

// The closing empty line is part of the constant, so what follows it in the box starts right at
// the second paragraph.
constexpr std::string_view FirstParagraph =
    "Seekpad helps you find and launch files on your computer's fixed and floppy disks.  "
    "You may search for a file by name or by contents.  For speed, you may restrict the "
    "search to specific filename extensions and directories.  The last 10 files found and "
    "launched are provided in a menu for quicker launching in the future.\r\n\r\n";

// What one opening of the box showed. `ran` tells a dialog that never opened from one whose texts
// were empty.
struct Opening {
  bool ran = false;
  std::string caption;
  std::string text;
  std::string productName;
};

// Opens the about box from the main window, reads it, runs `more` inside it and closes it with OK.
// The callback is registered before the click, since it has to act while the dialog is modal.
Opening OpenAbout(MainWindow& window, const std::function<void(platform::WindowObject&)>& more) {
  Opening opening;
  driver::WhenModal([&](platform::WindowObject& dialog) {
    opening.ran = true;
    opening.caption = driver::Caption(dialog);
    opening.text = driver::ControlText(dialog, AboutTextId);
    opening.productName = driver::ControlText(dialog, ProductNameId);
    // Runs after the texts are read, so opening.text is the text before `more` has typed or
    // selected anything.
    more(dialog);
    driver::Click(dialog, AboutOkId);
  });
  driver::Click(window, AboutButtonId);
  driver::ProcessEvents();
  return opening;
}

}  // namespace

TEST(AboutDialog, ShowsTheSameTextAtEveryOpening) {
  ProgramFixture program;
  program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);

  // Both openings come from the same main window, so text left over from the first would show up
  // in the second.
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
  // The last paragraph has no line end, and no two paragraphs are parted by more than one empty
  // line.
  EXPECT_NE(rest.back(), '\n');
  EXPECT_EQ(rest.find("\r\n\r\n\r\n"), std::string::npos);
  EXPECT_EQ(program.Main(), window);
}

// Reads the file unchanged, in binary. A file that cannot be opened gives an empty string, so a
// caller comparing two files must also check that one is not empty.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(AboutDialog, TheTextTakesNeitherCaretNorHighlightNorIBeam) {
  ProgramFixture program;
  program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  TempDir pictures("seekpad-about");
  const std::string before = pictures / "before.png";
  const std::string after = pictures / "after.png";

  std::vector<int> focusOrder;
  // The starting values here and below differ from the expected ones, so a step that never ran
  // fails its check.
  std::pair<int, int> selection{-1, -1};
  std::string textAfterTyping;
  platform::Cursor pointer = platform::Cursor::Wait;
  const Opening opening = OpenAbout(*window, [&](platform::WindowObject& dialog) {
    auto* about = dynamic_cast<AboutDialog*>(&dialog);
    // A failed ASSERT leaves only this lambda: OpenAbout still clicks OK, and the checks after it
    // still run.
    ASSERT_NE(about, nullptr);
    // A picture of the text while it has no focus and no selection ...
    driver::PressKey(dialog, platform::Key::Tab);
    focusOrder.push_back(driver::FocusedControlId(dialog));
    ASSERT_TRUE(driver::SaveImage(dialog, AboutTextId, before));
    // ... must not change when it takes the focus and all of it is selected.
    driver::PressKey(dialog, platform::Key::Tab);
    focusOrder.push_back(driver::FocusedControlId(dialog));
    // Selects from 0 to the text's length, the widest highlight there could be.
    about->AboutText->SetSelection(0, about->AboutText->GetTextLength());
    selection = driver::Selection(dialog, AboutTextId);
    // Lets pending repaints happen before the second picture; otherwise it could match the first
    // merely by being out of date.
    driver::ProcessEvents();
    ASSERT_TRUE(driver::SaveImage(dialog, AboutTextId, after));
    pointer = driver::PointerShape(dialog, AboutTextId);
    // The whole text is still selected, so an editable field would now hold just "xyz".
    driver::Type(dialog, AboutTextId, "xyz");
    textAfterTyping = driver::ControlText(dialog, AboutTextId);
  });
  ASSERT_TRUE(opening.ran);
  // Tab moves between OK and the text; the disabled product name never takes the focus.
  EXPECT_EQ(focusOrder, (std::vector<int>{AboutOkId, AboutTextId}));
  EXPECT_EQ(selection, std::make_pair(0, static_cast<int>(opening.text.size())));
  // Two missing pictures would compare as equal, so the first must have content.
  EXPECT_FALSE(FileBytes(before).empty());
  // Compared inside EXPECT_TRUE so that a failure prints the message and not the bytes of two
  // pictures.
  EXPECT_TRUE(FileBytes(before) == FileBytes(after)) << "caret or highlight showed";
  EXPECT_EQ(pointer, platform::Cursor::Arrow) << "no I-beam over the text";
  EXPECT_EQ(textAfterTyping, opening.text) << "the text is read-only";
}

// The text cannot be typed into, so Enter in it is the dialog's: it presses
// OK, the default button, and leaves the text as it was.
TEST(AboutDialog, EnterInTheTextPressesOk) {
  // OpenAbout is not used here: it always clicks OK itself, which would hide whether Enter had
  // done so.
  ProgramFixture program;
  program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  bool ran = false;
  int focused = 0;
  // Starts as true, so the test cannot pass without having asked the dialog.
  bool isStillModal = true;
  std::string before;
  std::string after;
  driver::WhenModal([&](platform::WindowObject& dialog) {
    ran = true;
    before = driver::ControlText(dialog, AboutTextId);
    // The first Tab reaches OK and the second the text; `focused` confirms it before Enter is
    // pressed.
    driver::PressKey(dialog, platform::Key::Tab);
    driver::PressKey(dialog, platform::Key::Tab);
    focused = driver::FocusedControlId(dialog);
    driver::PressKey(dialog, platform::Key::Enter);
    driver::ProcessEvents();
    after = driver::ControlText(dialog, AboutTextId);
    isStillModal = static_cast<platform::Dialog&>(dialog).IsModal();
    // If Enter did nothing, OK is clicked after all, so that the test fails below instead of
    // waiting in the modal dialog.
    if (isStillModal) {
      driver::Click(dialog, AboutOkId);
    }
  });
  driver::Click(*window, AboutButtonId);
  driver::ProcessEvents();
  ASSERT_TRUE(ran);
  EXPECT_EQ(focused, AboutTextId);
  EXPECT_FALSE(isStillModal) << "Enter in the text did not press OK";
  EXPECT_EQ(after, before);
  EXPECT_EQ(program.Main(), window);
}
