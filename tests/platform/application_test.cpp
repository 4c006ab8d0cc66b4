// The application: window classes registered once per process, icons by
// name, start-up failures reported with their reason, and no display.

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/core/profile/profile.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace window_test {
namespace {

// An application whose main window comes from a chosen template.
class StartingApplication : public platform::Application {
 public:
  StartingApplication(std::string templateName, Log& log)
      : platform::Application("StartTest"), templateName_(std::move(templateName)), log_(log) {}
  void InitMainWindow() override {
    SetMainWindow(new TestWindow(nullptr, templateName_, log_, "TestMain", "TEST1"));
  }

 private:
  std::string templateName_;
  Log& log_;
};

TEST_F(WindowTest, AClassIsRegisteredOnceAndAMissingIconIsNoError) {
  // "TestOnce" is used by this test only: its first window registers it.
  const int before = platform::WindowClassRegistrations();
  EXPECT_EQ(platform::FindWindowClass("TestOnce"), nullptr);
  auto makeOnce = [this] {
    auto* window = new TestWindow(nullptr, "ONCE", log_, "TestOnce", "NOSUCHICON");
    ASSERT_EQ(application_->MakeWindow(window), window);
    window->Destroy();
    driver::ProcessEvents();
  };
  for (int i = 0; i < 3; ++i) {
    makeOnce();
  }
  // A later application in the same process finds it registered too.
  application_ = std::make_unique<platform::Application>("Again");
  makeOnce();
  EXPECT_EQ(platform::WindowClassRegistrations() - before, 1);

  const platform::WindowClass* once = platform::FindWindowClass("TestOnce");
  ASSERT_NE(once, nullptr);
  EXPECT_FALSE(once->icon) << "NOSUCHICON yields no icon";
  EXPECT_EQ(once->windowExtra, platform::DLGWINDOWEXTRA);
  EXPECT_EQ(once->style, platform::CS_HREDRAW | platform::CS_VREDRAW);
  EXPECT_EQ(once->background, platform::COLOR_WINDOW + 1);
  EXPECT_TRUE(driver::TakeMessageBoxes().empty()) << "nothing reports the missing icon";
  EXPECT_FALSE(platform::RegisterWindowClass("TestOnce", platform::WindowClass{}));
  // Resource names match regardless of case.
  EXPECT_TRUE(platform::LoadIcon("test1"));
  EXPECT_FALSE(platform::LoadIcon("TEST2"));
}

TEST_F(WindowTest, AWindowThatCannotBeMadeIsReportedAndDestroyed) {
  struct Case {
    const char* label;
    const char* templateName;
    int extraControl;  // A bound control id, 0 for none.
    const char* reason;
  };
  const Case cases[] = {
      {"no such template", "NOSUCH", 0, "no dialog template \"NOSUCH\""},
      {"class not registered", "NOCLASS", 0, "NobodyRegisteredThis"},
      {"bound control missing", "OWNED", 555, "has no control 555"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    bool deleted = false;
    // The window registers "TestOwned", not the class NOCLASS names.
    auto* window = new TestWindow(nullptr, c.templateName, log_, "TestOwned");
    if (c.extraControl != 0) {
      new platform::ListBox(window, c.extraControl);
    }
    window->onDestroy = [&deleted] { deleted = true; };
    EXPECT_EQ(application_->MakeWindow(window), nullptr);
    EXPECT_TRUE(deleted);
    const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
  }
}

TEST_F(WindowTest, AStartUpFailureLeavesANonzeroStatusAndRunsNoLoop) {
  application_.reset();
  // A main window template the resources lack.
  StartingApplication failing("NOSUCH", log_);
  failing.Start();
  EXPECT_NE(failing.Status(), 0);
  EXPECT_EQ(failing.MainWindow(), nullptr);
  EXPECT_EQ(failing.Run(), failing.Status()) << "returns at once";
  const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("NOSUCH"), std::string::npos);
}

TEST_F(WindowTest, AnIconThatCannotBeReadIsAStartUpFailure) {
  application_.reset();
  // The parser refuses a broken icon file; resources that carry one anyway
  // (the icon bytes replaced after parsing) still fail at start-up.
  static const platform::ResourceSet broken = [] {
    platform::ResourceSet resources = ParseTestResources(
        R"(#include "window_styles.h"
MAIN DIALOG 10, 10, 100, 50
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION
CLASS "TestBrokenIcon"
CAPTION "Broken"
BEGIN
END
TEST1 ICON "seekpad.ico"
)");
    for (platform::IconResource& icon : resources.icons) {
      icon.bytes = "not an icon at all";
    }
    return resources;
  }();
  platform::UseResources(&broken);
  struct BrokenIconWindow : TestWindow {
    explicit BrokenIconWindow(Log& log)
        : TestWindow(nullptr, "MAIN", log, "TestBrokenIcon", "TEST1") {}
  };
  struct BrokenIconApplication : platform::Application {
    explicit BrokenIconApplication(Log& log) : platform::Application("Broken"), log_(log) {}
    void InitMainWindow() override { SetMainWindow(new BrokenIconWindow(log_)); }
    Log& log_;
  };
  BrokenIconApplication application(log_);
  application.Start();
  EXPECT_NE(application.Status(), 0);
  const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("icon \"TEST1\""), std::string::npos) << boxes[0].text;
}

// Without a display the program says so in one line and ends with status 1.
TEST(NoDisplay, OneLineOnStandardErrorAndStatusOne) {
  if (getenv("SEEKPAD_NO_DISPLAY_CHILD") != nullptr) {
    // The test main chooses the offscreen platform; the program is run without.
    unsetenv("QT_QPA_PLATFORM");
    platform::Application application("Seekpad");
    ADD_FAILURE() << "the application was constructed without a display";
    return;
  }
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM SEEKPAD_NO_DISPLAY_CHILD=1 "
      "/proc/" +
      std::to_string(getpid()) + "/exe --gtest_filter=NoDisplay.* 2>&1 >/dev/null";
  const CommandOutcome unset = RunCommand(command);
  ASSERT_TRUE(WIFEXITED(unset.status));
  EXPECT_EQ(WEXITSTATUS(unset.status), 1);
  EXPECT_EQ(unset.output, "Seekpad: no display to show windows on (DISPLAY is not set)\n");

  // A display that cannot be reached is no display either.
  const CommandOutcome unreachable = RunCommand(
      "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:987 SEEKPAD_NO_DISPLAY_CHILD=1 "
      "/proc/" +
      std::to_string(getpid()) + "/exe --gtest_filter=NoDisplay.* 2>&1 >/dev/null");
  ASSERT_TRUE(WIFEXITED(unreachable.status));
  EXPECT_EQ(WEXITSTATUS(unreachable.status), 1);
  EXPECT_EQ(unreachable.output,
            "Seekpad: no display to show windows on (cannot connect to display :987)\n");
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

std::optional<std::string> ReadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return std::nullopt;
  }
  std::string text;
  char chunk[256];
  std::size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    text.append(chunk, count);
  }
  std::fclose(file);
  return text;
}

TEST_F(WindowTest, AProfileWrittenInAResponseReachesItsFileWhenTheDispatchReturns) {
  TempDir windows("seekpad-window-test");
  setenv("SEEKPAD_WINDIR", windows.Path().c_str(), 1);
  platform::ResetProfiles();
  TestWindow* main = MakeMain();
  std::optional<std::string> duringResponse;
  main->actions[GoButton] = [&](Message&) {
    platform::WritePrivateProfileString("Test", "Key", "one", "WINTEST.INI");
    platform::WritePrivateProfileString("Test", "Key", "two", "WINTEST.INI");
    duringResponse = ReadFile(windows / "WINTEST.INI");
  };
  main->actions[QuitButton] = [&](Message& message) {
    platform::WritePrivateProfileString("Test", "Last", "yes", "WINTEST.INI");
    main->Cancel(message);
  };

  driver::Click(*main, GoButton);
  EXPECT_EQ(duringResponse, std::nullopt) << "nothing is written while the response runs";
  EXPECT_EQ(ReadFile(windows / "WINTEST.INI"), "[Test]\nKey=two\n");

  // The response that ends the loop is flushed before Run returns.
  driver::Post([main] { driver::Click(*main, QuitButton); });
  application_->Run();
  EXPECT_EQ(ReadFile(windows / "WINTEST.INI"), "[Test]\nKey=two\nLast=yes\n");
  unsetenv("SEEKPAD_WINDIR");
  platform::ResetProfiles();
}

TEST_F(WindowTest, MessageBoxesAndBeeps) {
  TestWindow* main = MakeMain();
  const int beeps = driver::BeepCount();
  main->actions[GoButton] = [main](Message&) {
    platform::MessageBeep(0);
    // The program's bytes, not valid UTF-8, reach the record as they are.
    platform::MessageBox(main, "Invalid path C:\\Caf\xe9.", "Seekpad Error", platform::MB_OK);
    platform::MessageBox(nullptr, "0 found", "0 Files Found", platform::MB_OK);
  };
  driver::Click(*main, GoButton);
  const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Invalid path C:\\Caf\xe9.");
  EXPECT_EQ(boxes[0].caption, "Seekpad Error");
  EXPECT_EQ(boxes[0].ownerCaption, "Test Main");
  EXPECT_EQ(boxes[1].ownerCaption, "");
  EXPECT_EQ(driver::BeepCount(), beeps + 1);
  EXPECT_TRUE(driver::TakeMessageBoxes().empty());
}

}  // namespace
}  // namespace window_test
