// WM_COMMAND routing: a command from a control reaches the control's object
// and then the window's response for its id; a command without a control
// reaches the command responses only.

#include "tests/platform/window_fixture.h"

namespace window_test {
namespace {

// A window whose WM_COMMAND response is overridden, calling the base
// processing or not, as the program's windows do.
class OverridingWindow : public TestWindow {
 public:
  OverridingWindow(Log& log, bool callsBase)
      : TestWindow(nullptr, "MAIN", log, "TestMain"), log_(log), callsBase_(callsBase) {
    BindMessageResponse(platform::WM_COMMAND, &OverridingWindow::HandleCommand);
  }
  void HandleCommand(Message& message) {
    log_.push_back(Entry("override ", message));
    if (callsBase_) {
      DefaultCommandProcessing(message);
    }
  }

 private:
  Log& log_;
  bool callsBase_;
};

TEST_F(WindowTest, AClickReachesTheControlObjectThenTheIdResponse) {
  auto* window = new TestWindow(nullptr, "MAIN", log_, "TestMain");
  new LoggingButton(window, GoButton, log_);
  application_->SetMainWindow(window);
  ASSERT_EQ(application_->MakeWindow(window), window);

  driver::Click(*window, GoButton);
  EXPECT_EQ(log_, (Log{"control 108:0", "108:0"}));
}

TEST_F(WindowTest, AnOverrideReachesTheIdResponsesOnlyThroughTheBase) {
  struct Case {
    const char* label;
    bool callsBase;
    Log expected;
  };
  const Case cases[] = {
      {"calls the base", true, {"override 108:0", "108:0"}},
      {"does not call the base", false, {"override 108:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    auto* window = new OverridingWindow(log_, c.callsBase);
    application_->SetMainWindow(window);
    ASSERT_EQ(application_->MakeWindow(window), window);
    driver::Click(*window, GoButton);
    EXPECT_EQ(log_, c.expected);
    window->Destroy();
    driver::ProcessEvents();
  }
}

TEST_F(WindowTest, ACommandWithoutAControlReachesOnlyCommandResponses) {
  TestWindow* window = MakeMain();
  struct Case {
    const char* label;
    int id;
    bool fromControl;
    Log expected;
  };
  const Case cases[] = {
      {"id 108 from its control", GoButton, true, {"108:0"}},
      {"id 108 as a menu or key command", GoButton, false, {}},
      {"IDOK as a key command", platform::IDOK, false, {"command 1:0"}},
      // The window has no control 1; a command claiming one finds no id response.
      {"IDOK from a control", platform::IDOK, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    Message message;
    message.number = platform::WM_COMMAND;
    message.controlId = c.id;
    message.notifyCode = platform::BN_CLICKED;
    message.fromControl = c.fromControl;
    window->Dispatch(message);
    EXPECT_EQ(log_, c.expected);
  }
  // "IDOK from a control" ran the base OK processing, which closes a modeless window.
  EXPECT_TRUE(window->IsDestroyed());
}

TEST_F(WindowTest, AResponseCanBeCalledByItsId) {
  TestWindow* window = MakeMain();
  Message message;
  message.number = platform::WM_COMMAND;
  message.controlId = GoButton;
  EXPECT_TRUE(window->CallControlResponse(GoButton, message));
  EXPECT_FALSE(window->CallControlResponse(999, message));
  EXPECT_EQ(log_, (Log{"108:0"}));
}

TEST_F(WindowTest, ListNotificationsCarryTheirCodes) {
  auto* window = new TestWindow(nullptr, "MAIN", log_, "TestMain");
  auto* list = new platform::ListBox(window, History);
  application_->SetMainWindow(window);
  ASSERT_EQ(application_->MakeWindow(window), window);
  list->InsertString("alpha", -1);
  list->InsertString("beta", -1);
  log_.clear();

  list->SetSelIndex(0);  // The program's own selection notifies nobody.
  driver::ClickListEntry(*window, History, 1);
  driver::DoubleClickListEntry(*window, History, 0);
  EXPECT_EQ(log_, (Log{"107:1", "107:1", "107:2"}));
  EXPECT_EQ(list->GetSelIndex(), 0);
}

}  // namespace
}  // namespace window_test
