#pragma once
// Windows made from small test templates, offscreen: a modeless main window
// with a class of its own, an owned window with a default push button, and
// a modal dialog. Every response logs what reached it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/resources/dialog_template.h"
#include "platform/core/resources/embedded_resources.h"
#include "platform/core/window/application.h"
#include "platform/core/window/check_box.h"
#include "platform/core/window/dialog.h"
#include "platform/core/window/dialog_window.h"
#include "platform/core/window/edit.h"
#include "platform/core/window/list_control.h"
#include "platform/core/window/window_services.h"
#include "platform/core/window/windows_constants.h"
#include "platform/testing/test_driver.h"

namespace window_test {

namespace driver = platform::test_driver;
using platform::Message;

// Control ids of the test templates.
enum : int {
  RadioOne = 101,
  RadioTwo = 102,
  TextField = 103,
  Combo = 105,
  LineField = 104,  // The single-line edit of the NOTES template; 103 is its multi-line one.
  History = 107,
  GoButton = 108,
  QuitButton = 109,
  Group = 112,
  ResultList = 400,
  LaunchButton = 401,
  CloseButton = 402,
  ModalOk = 720,
  ModalRadioA = 702,
  ModalRadioB = 703,
};

inline constexpr std::string_view TestScript = R"(
#include "window_styles.h"

MAIN DIALOG 10, 10, 180, 110
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
CLASS "TestMain"
CAPTION "Test Main"
BEGIN
  AUTORADIOBUTTON "One", 101, 4, 1, 40, 10, NOT WS_TABSTOP
  AUTORADIOBUTTON "Two", 102, 50, 1, 40, 10, NOT WS_TABSTOP
  CONTROL "", 103, "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, 4, 12, 100, 12
  CONTROL "", 107, "LISTBOX", LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL, 110, 12, 66, 40
  PUSHBUTTON "Go", 108, 4, 92, 30, 14, NOT WS_TABSTOP
  PUSHBUTTON "Quit", 109, 40, 92, 30, 14, NOT WS_TABSTOP
  GROUPBOX "", 112, 4, 26, 100, 30, WS_GROUP
  CONTROL "", 105, "COMBOBOX", CBS_DROPDOWN | WS_TABSTOP, 4, 60, 100, 40
END

OWNED DIALOG 20, 20, 120, 60
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CLASS "TestOwned"
CAPTION "Owned"
BEGIN
  CONTROL "", 400, "LISTBOX", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 3, 3, 114, 36
  DEFPUSHBUTTON "Launch", 401, 3, 42, 55, 14
  PUSHBUTTON "Close", 402, 62, 42, 55, 14
END

MODAL DIALOG 30, 30, 100, 50
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Modal"
BEGIN
  GROUPBOX "Mode", 701, 4, 2, 44, 40, WS_GROUP
  AUTORADIOBUTTON "A", 702, 8, 12, 30, 12, NOT WS_TABSTOP
  AUTORADIOBUTTON "B", 703, 8, 26, 30, 12, NOT WS_TABSTOP
  DEFPUSHBUTTON "OK", 720, 56, 30, 36, 14
END

WITHCANCEL DIALOG 40, 40, 100, 40
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CLASS "TestOwned"
CAPTION "With Cancel"
BEGIN
  CONTROL "", 103, "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, 4, 4, 90, 12
  PUSHBUTTON "Cancel", 2, 4, 20, 40, 14
END

ONCE DIALOG 40, 40, 100, 40
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CLASS "TestOnce"
CAPTION "Once"
BEGIN
END

NOCLASS DIALOG 40, 40, 100, 40
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION
CLASS "NobodyRegisteredThis"
CAPTION "No Class"
BEGIN
END

NOTES DIALOG 40, 40, 120, 80
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CLASS "TestOwned"
CAPTION "Notes"
BEGIN
  CONTROL "", 103, "EDIT", ES_MULTILINE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 4, 4, 112, 40
  CONTROL "", 104, "EDIT", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 4, 46, 112, 12
  CONTROL "", 105, "COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_TABSTOP, 4, 60, 112, 40
END

PUSHFIRST DIALOG 40, 40, 100, 40
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CLASS "TestOwned"
CAPTION "Push First"
BEGIN
  PUSHBUTTON "Go", 108, 4, 20, 40, 14, NOT WS_TABSTOP
  CONTROL "", 103, "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, 4, 4, 90, 12
END

FRAMES DIALOG 40, 40, 160, 80
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CLASS "TestOwned"
CAPTION "Frames"
BEGIN
  GROUPBOX "Outer", 801, 2, 2, 76, 70, WS_GROUP
  GROUPBOX "Inner", 802, 6, 12, 68, 30
  AUTORADIOBUTTON "In inner", 803, 10, 22, 60, 12
  AUTORADIOBUTTON "In outer", 804, 10, 50, 60, 12
  GROUPBOX "Second inner", 806, 86, 12, 68, 30, WS_GROUP
  GROUPBOX "Second outer", 805, 82, 2, 76, 70
  AUTORADIOBUTTON "In second inner", 807, 90, 22, 60, 12
END

TEST1 ICON "seekpad.ico"
)";

// Parses a script with the shipped style header and icon at hand.
inline platform::ResourceSet ParseTestResources(std::string_view script,
                                                std::map<std::string, std::string> files = {}) {
  files.emplace("window_styles.h", std::string(*platform::EmbeddedResourceFile("window_styles.h")));
  files.emplace("seekpad.ico", std::string(*platform::EmbeddedResourceFile("seekpad.ico")));
  platform::ParseResult parsed = platform::ParseResourceScript(
      "test.rc", script, [&files](std::string_view name) -> std::optional<std::string> {
        auto found = files.find(std::string(name));
        if (found == files.end()) {
          return std::nullopt;
        }
        return found->second;
      });
  EXPECT_TRUE(parsed.resources.has_value()) << parsed.error;
  return parsed.resources.value_or(platform::ResourceSet{});
}

// The test templates, parsed once: window classes stay registered for the
// process, with their icons, so the resources they point into must live as long.
inline const platform::ResourceSet& TestResources() {
  static const platform::ResourceSet resources = ParseTestResources(TestScript);
  return resources;
}

// What the responses saw, in order: "108:0" is a WM_COMMAND of control 108
// with BN_CLICKED that reached the window's response for that id.
using Log = std::vector<std::string>;

inline std::string Entry(const char* who, const Message& message) {
  return std::string(who) + std::to_string(message.controlId) + ":" +
         std::to_string(message.notifyCode);
}

// A control object that records the notifications it sends.
class LoggingButton : public platform::Control {
 public:
  LoggingButton(platform::WindowObject* parent, int id, Log& log)
      : platform::Control(parent, id, platform::ControlKind::Button), log_(log) {}
  void ControlNotification(Message& message) override {
    log_.push_back(Entry("control ", message));
  }

 private:
  Log& log_;
};

// A modeless dialog window whose responses log and then run an optional action.
class TestWindow : public platform::DialogWindow {
 public:
  TestWindow(platform::WindowObject* parent, std::string_view templateName, Log& log,
             std::string className, std::string iconName = "")
      : platform::DialogWindow(parent, templateName),
        log_(log),
        className_(std::move(className)),
        iconName_(std::move(iconName)) {
    if (templateName == "OWNED") {
      Results = new platform::ListBox(this, ResultList);
    }
    for (int id : {RadioOne, RadioTwo, GoButton, QuitButton, LaunchButton, CloseButton, History,
                   ResultList}) {
      BindControlResponse(id, &TestWindow::Respond);
    }
    BindCommandResponse(platform::IDOK, &TestWindow::CommandRespond);
    BindCommandResponse(platform::IDCANCEL, &TestWindow::CommandRespond);
  }
  ~TestWindow() override {
    if (onDestroy) {
      onDestroy();
    }
  }

  std::string GetClassName() const override { return className_; }
  void GetWindowClass(platform::WindowClass& description) const override {
    platform::DialogWindow::GetWindowClass(description);
    if (!iconName_.empty()) {
      description.icon = platform::LoadIcon(iconName_);
    }
  }

  void Respond(Message& message) {
    log_.push_back(Entry("", message));
    if (auto it = actions.find(message.controlId); it != actions.end()) {
      it->second(message);
    }
  }
  void CommandRespond(Message& message) { log_.push_back(Entry("command ", message)); }

  std::map<int, std::function<void(Message&)>> actions;
  std::function<void()> onDestroy;
  platform::ListBox* Results = nullptr;  // The list of the OWNED template.

 private:
  Log& log_;
  std::string className_;
  std::string iconName_;
};

// A modal dialog bound to OK and the two radio buttons.
class TestDialog : public platform::Dialog {
 public:
  TestDialog(platform::WindowObject* parent, Log& log)
      : platform::Dialog(parent, "MODAL"),
        RadioA(new platform::RadioButton(this, ModalRadioA)),
        RadioB(new platform::RadioButton(this, ModalRadioB)),
        log_(log) {
    BindControlResponse(ModalOk, &TestDialog::HandleOk);
    BindControlResponse(ModalRadioA, &TestDialog::Respond);
    BindControlResponse(ModalRadioB, &TestDialog::Respond);
  }
  ~TestDialog() override {
    if (onDestroy) {
      onDestroy();
    }
  }
  void HandleOk(Message& message) {
    log_.push_back(Entry("modal ", message));
    Ok(message);
  }
  void Respond(Message& message) { log_.push_back(Entry("modal ", message)); }

  platform::RadioButton* RadioA;
  platform::RadioButton* RadioB;
  std::function<void()> onDestroy;

 private:
  Log& log_;
};

// Test windows offscreen, on the test templates; every message box is
// answered and recorded.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseResources(&TestResources());
    application_ = std::make_unique<platform::Application>("WindowTest");
    driver::AnswerMessageBoxes();
    driver::TakeMessageBoxes();
  }
  void TearDown() override {
    application_.reset();
    // Windows a test left open must not show in the next one.
    for (platform::WindowObject* window : driver::TopLevelWindows()) {
      window->Destroy();
    }
    driver::ProcessEvents();
    platform::UseResources(nullptr);
  }

  // Makes the main window (class "TestMain") and records it as the application's.
  TestWindow* MakeMain() {
    auto* window = new TestWindow(nullptr, "MAIN", log_, "TestMain", "TEST1");
    application_->SetMainWindow(window);
    EXPECT_EQ(application_->MakeWindow(window), window);
    driver::ProcessEvents();
    return window;
  }
  // Makes an owned window (class "TestOwned") of the template.
  TestWindow* MakeOwned(platform::WindowObject* owner, std::string_view templateName = "OWNED") {
    auto* window = new TestWindow(owner, templateName, log_, "TestOwned", "NOSUCHICON");
    platform::WindowObject* made = application_->MakeWindow(window);
    driver::ProcessEvents();
    return made != nullptr ? window : nullptr;
  }

  std::unique_ptr<platform::Application> application_;
  Log log_;
};

}  // namespace window_test
