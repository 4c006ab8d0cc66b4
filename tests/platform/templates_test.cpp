// The program's four templates as they are drawn: every text fits its
// control. With SEEKPAD_SCREENSHOT_DIR set, each window is also saved as a
// PNG there, to be looked at.

#include <cstdlib>
#include <string>

#include "tests/platform/window_fixture.h"

namespace window_test {
namespace {

// A dialog window of one of the program's classes, with nothing of its own.
class PlainWindow : public platform::DialogWindow {
 public:
  PlainWindow(platform::WindowObject* parent, std::string_view templateName, std::string className)
      : platform::DialogWindow(parent, templateName), className_(std::move(className)) {}
  std::string GetClassName() const override { return className_; }

 private:
  std::string className_;
};

void Check(const platform::WindowObject& window, const char* name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(driver::ControlsWithClippedText(window), std::vector<int>{});
  if (const char* directory = std::getenv("SEEKPAD_SCREENSHOT_DIR")) {
    EXPECT_TRUE(driver::SaveImage(window, 0, std::string(directory) + "/" + name + ".png"));
  }
}

class TemplatesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    platform::UseResources(nullptr);  // The program's own templates.
  }
};

TEST_F(TemplatesTest, EveryTextFitsItsControl) {
  auto* main = new PlainWindow(nullptr, "MAIN", "Seekpad");
  // Extension boxes where the program puts them: six to a row, 80 pixels apart.
  const char* extensions[] = {"TXT", "HTML", "INI", "CPP", "JPEG", "ODT", "PDF", "LOG"};
  for (int n = 0; n < 8; ++n) {
    new platform::CheckBox(main, 301 + n, extensions[n], 25 + 80 * (n % 6), 78 + 25 * (n / 6), 70,
                           25);
  }
  auto* combo = new platform::ComboBox(main, 105, 256);
  auto* edit = new platform::Edit(main, 103, 256);
  auto* file = new platform::RadioButton(main, 101);
  application_->SetMainWindow(main);
  ASSERT_EQ(application_->MakeWindow(main), main);
  edit->SetText("Target String");
  combo->InsertString("C:\\", 0);
  combo->SetSelIndex(0);
  file->SetCheck(1);
  driver::ProcessEvents();
  Check(*main, "main");

  auto* results = new PlainWindow(main, "FINDLIST", "FilesFound");
  auto* list = new platform::ListBox(results, 400);
  ASSERT_EQ(application_->MakeWindow(results), results);
  list->AddString("C:\\DOCS\\LETTERS\\MEMO.TXT");
  list->AddString("C:\\README.TXT");
  list->SetSelIndex(0);
  results->SetCaption("2 Files Found");
  driver::ProcessEvents();
  Check(*results, "findlist");

  for (const char* name : {"OPTIONSDIALOG", "ABOUTDIALOG"}) {
    bool ran = false;
    driver::WhenModal([&ran, name](platform::WindowObject& dialog) {
      ran = true;
      Check(dialog, name);
      static_cast<platform::Dialog&>(dialog).EndDialog(platform::IDOK);
    });
    auto* dialog = new platform::Dialog(main, name);
    if (std::string(name) == "ABOUTDIALOG") {
      auto* text = new platform::Edit(dialog, 602, 2048);
      driver::Post([text] {
        text->ReplaceSelection(
            "Seekpad helps you find and launch files on your computer's fixed and floppy "
            "disks.\r\n\r\n"
            "More text follows here.");
      });
    }
    EXPECT_EQ(application_->ExecDialog(dialog), platform::IDOK);
    EXPECT_TRUE(ran);
  }
}

}  // namespace
}  // namespace window_test
