// The application's rules over a window system of the test's own: this file
// defines OpenWindowSystem, as a back end does, with one that records what the
// core asks of it. What the core decides (the order of set-up, focus and
// showing, the owner of a window, the steps of a modal run, the end of the
// loop) is checked here without any real window system.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/resources/dialog_template.h"
#include "platform/core/resources/resources_in_use.h"
#include "platform/core/window/application.h"
#include "platform/core/window/control.h"
#include "platform/core/window/dialog.h"
#include "platform/core/window/window_peer.h"
#include "platform/core/window/window_system.h"
#include "platform/core/window/windows_constants.h"

namespace {

// What the recording window system saw, and what it does when a loop runs.
struct Recording {
  std::vector<std::string> calls;
  std::function<void()> duringLoop;
  std::function<void()> duringModalRun;
};

Recording& Seen() {
  static Recording recording;
  return recording;
}

class RecordingPeer : public platform::WindowPeer {
 public:
  // A window made from a template, or (template null) one of its controls.
  RecordingPeer(const platform::DialogTemplate* dialogTemplate, std::string name)
      : name_(std::move(name)) {
    if (dialogTemplate == nullptr) {
      return;
    }
    caption_ = dialogTemplate->caption;
    for (const platform::ControlTemplate& control : dialogTemplate->controls) {
      platform::NavigationControl view;
      view.id = control.id;
      view.style = control.style;
      view.canTakeFocus = control.className != "STATIC";
      view_.push_back(view);
      controls_.push_back(std::make_unique<RecordingPeer>(nullptr, std::to_string(control.id)));
    }
  }

  void SetText(std::string_view text) override { caption_ = std::string(text); }
  std::string GetText() const override { return caption_; }
  void Show(int showCommand) override {
    Seen().calls.push_back("show " + name_ + " " + std::to_string(showCommand));
  }
  bool IsMinimized() const override { return false; }
  bool IsVisible() const override { return true; }
  void SetFocus() override {}
  void Release() override { Seen().calls.push_back("release " + name_); }
  platform::WindowPeer* AttachControl(platform::WindowObject& control) override {
    for (std::size_t i = 0; i < view_.size(); ++i) {
      if (view_[i].id != control.ControlId()) {
        continue;
      }
      Seen().calls.push_back("attach " + std::to_string(view_[i].id));
      return controls_[i].get();
    }
    return nullptr;
  }
  void EndModal(int result) override {
    Seen().calls.push_back("end " + name_ + " with " + std::to_string(result));
  }
  std::vector<platform::NavigationControl> NavigationView() const override { return view_; }
  void FocusControlAt(std::size_t index) override {
    Seen().calls.push_back("focus " + std::to_string(view_[index].id));
  }

 private:
  std::string name_;
  std::string caption_;
  std::vector<platform::NavigationControl> view_;
  std::vector<std::unique_ptr<RecordingPeer>> controls_;
};

std::string NameOf(platform::WindowPeer* peer) {
  return peer != nullptr ? peer->GetText() : std::string("none");
}

class RecordingWindowSystem : public platform::WindowSystem {
 public:
  platform::WindowPeer* CreateDialogWindow(platform::WindowObject&,
                                           const platform::DialogTemplate& dialogTemplate,
                                           const platform::WindowClass*,
                                           platform::WindowPeer* owner) override {
    Seen().calls.push_back("create " + dialogTemplate.name + " owned by " + NameOf(owner));
    peers_.push_back(std::make_unique<RecordingPeer>(&dialogTemplate, dialogTemplate.name));
    return peers_.back().get();
  }
  void RunLoop() override {
    Seen().calls.push_back("run loop");
    if (Seen().duringLoop) {
      Seen().duringLoop();
    }
  }
  void QuitLoop() override { Seen().calls.push_back("quit loop"); }
  void BeginModal(platform::WindowPeer& dialog, platform::WindowPeer* owner) override {
    Seen().calls.push_back("begin modal " + NameOf(&dialog) + " owned by " + NameOf(owner));
  }
  void RunModal() override {
    Seen().calls.push_back("run modal");
    if (Seen().duringModalRun) {
      Seen().duringModalRun();
    }
  }
  void EndModal() override { Seen().calls.push_back("close modal"); }
  void MessageBox(platform::WindowPeer*, const platform::MessageBoxRecord& box, unsigned) override {
    Seen().calls.push_back("message box " + box.text);
  }
  void Beep() override {}
  void ShowCursor(platform::Cursor) override {}
  bool CanReadIcon(const platform::IconResource&) const override { return true; }
  void SchedulePendingDeletes() override {}
  void ProcessDeferredDeletes() override {}

 private:
  // Peers stay until the process ends, as a back end may keep them past Release.
  std::vector<std::unique_ptr<RecordingPeer>> peers_;
};

platform::DialogTemplate Template(std::string name, std::uint32_t style) {
  platform::DialogTemplate dialogTemplate;
  dialogTemplate.name = name;
  dialogTemplate.caption = name;
  dialogTemplate.style = style;
  auto add = [&dialogTemplate](int id, std::string className, std::uint32_t controlStyle) {
    platform::ControlTemplate control;
    control.id = id;
    control.className = std::move(className);
    control.style = controlStyle | WS_VISIBLE;
    dialogTemplate.controls.push_back(control);
  };
  add(-1, "STATIC", 0);
  add(11, "EDIT", WS_GROUP);  // No tab stop.
  add(12, "BUTTON", WS_TABSTOP);
  add(platform::IDOK, "BUTTON", WS_TABSTOP | WS_GROUP);
  return dialogTemplate;
}

const platform::ResourceSet& Resources() {
  static const platform::ResourceSet resources{
      {Template("MAIN", WS_VISIBLE), Template("HIDDEN", 0), Template("MODAL", DS_MODALFRAME)}, {}};
  return resources;
}

// A dialog that records when its set-up (WM_INITDIALOG) runs.
class RecordingDialog : public platform::Dialog {
 public:
  using Dialog::Dialog;
  void SetupWindow() override {
    Seen().calls.push_back("set up " + TemplateName());
    Dialog::SetupWindow();
  }
};

class CoreApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen() = Recording{};
    platform::UseResources(&Resources());
    application_ = std::make_unique<platform::Application>("Core");
  }
  void TearDown() override {
    application_.reset();
    platform::UseResources(nullptr);
  }

  std::unique_ptr<platform::Application> application_;
};

TEST_F(CoreApplication, AWindowIsSetUpThenFocusedOnItsFirstTabStopThenShownAsItsTemplateSays) {
  auto* main = new RecordingDialog(nullptr, "MAIN");
  new platform::Control(main, 11, platform::ControlKind::Edit);
  ASSERT_EQ(application_->MakeWindow(main), main);
  auto* hidden = new RecordingDialog(main, "HIDDEN");
  ASSERT_EQ(application_->MakeWindow(hidden), hidden);
  const std::vector<std::string> expected = {
      "create MAIN owned by none",
      "set up MAIN",
      "attach 11",
      "focus 12",
      "show MAIN 1",  // WS_VISIBLE.
      "create HIDDEN owned by MAIN",
      "set up HIDDEN",
      "focus 12",  // Not shown.
  };
  EXPECT_EQ(Seen().calls, expected);
  main->Destroy();
}

TEST_F(CoreApplication, AModalRunIsOwnedShownRunAndClosedWhateverEndsIt) {
  struct Row {
    const char* label;
    // Runs once the dialog shows, before its run: ends it, or arranges what will.
    std::function<void(platform::Dialog& dialog, platform::WindowObject& owner)> end;
    int result;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"the dialog ends inside its run",
       [](platform::Dialog& dialog, platform::WindowObject&) {
         Seen().duringModalRun = [&dialog] { dialog.EndDialog(platform::IDOK); };
       },
       platform::IDOK,
       {"begin modal MODAL owned by MAIN", "show MODAL 1", "run modal", "end MODAL with 1",
        "close modal", "release MODAL"}},
      {"the dialog ends as soon as it shows: no loop runs",
       [](platform::Dialog& dialog, platform::WindowObject&) { dialog.EndDialog(platform::IDOK); },
       platform::IDOK,
       {"begin modal MODAL owned by MAIN", "show MODAL 1", "end MODAL with 1", "close modal",
        "release MODAL"}},
      {"its owner is destroyed inside the run: the run ends with cancel",
       [](platform::Dialog&, platform::WindowObject& owner) {
         Seen().duringModalRun = [&owner] { owner.Destroy(); };
       },
       platform::IDCANCEL,
       {"begin modal MODAL owned by MAIN", "show MODAL 1", "run modal", "end MODAL with 2",
        "release MAIN", "close modal", "release MODAL"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto* main = new RecordingDialog(nullptr, "MAIN");
    ASSERT_EQ(application_->MakeWindow(main), main);
    Seen().calls.clear();
    Seen().duringModalRun = nullptr;
    platform::SetModalObserver([&row, main](platform::Dialog& dialog) { row.end(dialog, *main); });
    auto* dialog = new platform::Dialog(main, "MODAL");
    const int result = application_->ExecDialog(dialog);
    // The making of the dialog's window is the first test's.
    std::vector<std::string> run;
    bool isInRun = false;
    for (const std::string& call : Seen().calls) {
      isInRun |= call.starts_with("begin modal");
      if (isInRun) {
        run.push_back(call);
      }
    }
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(run, row.expected);
    platform::SetModalObserver(nullptr);
    if (!main->IsDestroyed()) {
      main->Destroy();
    }
  }
}

TEST_F(CoreApplication, TheLoopEndsWhenTheMainWindowIsDestroyed) {
  class MainApplication : public platform::Application {
   public:
    MainApplication() : Application("Core") {}
    void InitMainWindow() override { SetMainWindow(new RecordingDialog(nullptr, "MAIN")); }
  };
  application_.reset();
  MainApplication application;
  application.Start();
  ASSERT_NE(application.GetMainWindow(), nullptr);
  platform::WindowObject* main = application.GetMainWindow();
  Seen().calls.clear();
  Seen().duringLoop = [main] { main->Destroy(); };
  EXPECT_EQ(application.Run(), 0);
  const std::vector<std::string> expected = {"run loop", "release MAIN", "quit loop"};
  EXPECT_EQ(Seen().calls, expected);
  EXPECT_EQ(application.GetMainWindow(), nullptr);
}

}  // namespace

namespace platform {

std::unique_ptr<WindowSystem> OpenWindowSystem(std::string_view) {
  return std::make_unique<RecordingWindowSystem>();
}

}  // namespace platform
