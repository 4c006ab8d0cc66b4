// The application's rules over a window system of the test's own: the
// fixture installs, as main installs a back end, one that records what the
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
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/window_peer.h"
#include "platform/core/window/window_services.h"
#include "platform/core/window/window_system.h"
#include "platform/core/window/windows_constants.h"

namespace {

// What the recording window system saw, and what it does when a loop runs.
struct Recording {
  // One line per request in the order it came. The tests compare whole sequences, so a changed
  // wording or an added record breaks their expected lists.
  std::vector<std::string> calls;
  // What happens in each loop as it runs, outermost first; a loop that is
  // given nothing to do returns at once.
  std::vector<std::function<void()>> duringLoops;
  // Depth of nested loops. RunLoop uses the value before its increment as the loop's number, so
  // the outermost is 0 and a box's loop inside it is 1.
  int loopsRunning = 0;
};

// One record shared by the window system, its peers, the dialogs and the tests. It outlives each
// test, so the fixture has to empty it.
Recording& Seen() {
  static Recording recording;
  return recording;
}

// Plays both a window and a control. A window's peer owns its controls' peers, and view_ and
// controls_ run in parallel: the same index means the same control in both.
class RecordingPeer : public platform::WindowPeer {
 public:
  // A window made from a template, or (template null) one of its controls.
  RecordingPeer(const platform::DialogTemplate* dialogTemplate, std::string name)
      : name_(std::move(name)) {
    // A control's peer stops here with an empty caption and no controls, which also keeps the
    // construction below from recursing further than one level.
    if (dialogTemplate == nullptr) {
      return;
    }
    caption_ = dialogTemplate->caption;
    for (const platform::ControlTemplate& control : dialogTemplate->controls) {
      platform::NavigationControl view;
      view.id = control.id;
      view.style = control.style;
      // Labels stay in the view but are marked as unable to take the focus, so the core has to
      // pass over them itself.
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
  // Only records. The peer stays alive in the window system's peers_, so pointers to it remain
  // valid after the release.
  void Release() override { Seen().calls.push_back("release " + name_); }
  // Finds the control by its id; the first match wins. An id the template lacks gives null and
  // records nothing. The returned peer still belongs to this window's peer.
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
  std::vector<platform::NavigationControl> NavigationView() const override { return view_; }
  // The index counts in the order of NavigationView and must lie within it. With the controls made
  // by Template, index 2 is recorded as "focus 12".
  void FocusControlAt(std::size_t index) override {
    Seen().calls.push_back("focus " + std::to_string(view_[index].id));
  }

 private:
  std::string name_;
  std::string caption_;
  std::vector<platform::NavigationControl> view_;
  std::vector<std::unique_ptr<RecordingPeer>> controls_;
};

// Reads the caption, not name_. For the templates here both are the same text, so an owner appears
// under its template's name.
std::string NameOf(platform::WindowPeer* peer) {
  return peer != nullptr ? peer->GetText() : std::string("none");
}

class RecordingWindowSystem : public platform::WindowSystem {
 public:
  // Growing peers_ moves the owning pointers but not the peers themselves, so the raw pointers
  // handed out earlier stay good.
  platform::WindowPeer* CreateDialogWindow(platform::WindowObject&,
                                           const platform::DialogTemplate& dialogTemplate,
                                           const platform::WindowClass*,
                                           platform::WindowPeer* owner) override {
    Seen().calls.push_back("create " + dialogTemplate.name + " owned by " + NameOf(owner));
    peers_.push_back(std::make_unique<RecordingPeer>(&dialogTemplate, dialogTemplate.name));
    return peers_.back().get();
  }
  // Stands in for an event loop: it calls the function given for this depth once and returns when
  // that function does. A loop started from inside the function takes the next number.
  void RunLoop() override {
    const int level = Seen().loopsRunning++;
    Seen().calls.push_back("run loop " + std::to_string(level));
    // The function is called in place inside duringLoops, so it must not replace or clear that
    // vector while it runs.
    if (level < static_cast<int>(Seen().duringLoops.size()) && Seen().duringLoops[level]) {
      Seen().duringLoops[level]();
    }
    Seen().calls.push_back("loop " + std::to_string(level) + " returns");
    --Seen().loopsRunning;
  }
  // Names the innermost running loop and stops nothing: the loop returns when its function ends.
  // With two loops running this records "quit loop 1".
  void QuitLoop() override {
    Seen().calls.push_back("quit loop " + std::to_string(Seen().loopsRunning - 1));
  }
  platform::WindowPeer* CreateMessageBox(platform::WindowPeer* owner,
                                         const platform::MessageBoxRecord& box, unsigned) override {
    Seen().calls.push_back("message box " + box.text + " owned by " + NameOf(owner));
    // The peer's constructor copies what it needs from the template, so this local one may go when
    // the function returns.
    platform::DialogTemplate boxTemplate;
    boxTemplate.caption = box.caption;
    peers_.push_back(std::make_unique<RecordingPeer>(&boxTemplate, box.caption));
    return peers_.back().get();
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

// The name doubles as the caption so that NameOf prints it. The controls are ordered to tell focus
// rules apart: a label, then an edit without a tab stop, then button 12, the first real tab stop.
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

// Kept static because UseResources is given its address, which must stay valid while the
// application uses it. HIDDEN and MODAL lack WS_VISIBLE; MODAL is nevertheless shown when it is
// run.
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
    // Recorded before the base class runs, so whatever its set-up asks of the peer comes after
    // this entry.
    Seen().calls.push_back("set up " + TemplateName());
    Dialog::SetupWindow();
  }
};

class CoreApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also drops functions an earlier test left in duringLoops, whose captured locals are gone by
    // now.
    Seen() = Recording{};
    // The factory ignores its argument. What its window systems see goes to Seen(), so the tests
    // need no pointer to them.
    platform::InstallWindowSystem(
        [](std::string_view) { return std::make_unique<RecordingWindowSystem>(); });
    platform::UseResources(&Resources());
    application_ = std::make_unique<platform::Application>("Core");
  }
  void TearDown() override {
    // The application goes first, while the resources it was using are still in place.
    application_.reset();
    platform::UseResources(nullptr);
  }

  std::unique_ptr<platform::Application> application_;
};

// Only control 11 is bound to an object, so it alone is attached, though the template has four
// controls. The focus still goes to 12, because 11 has no tab stop. HIDDEN binds nothing and so
// has no attach entry.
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
  // Compared before Destroy, which would add a release to the record.
  EXPECT_EQ(Seen().calls, expected);
  main->Destroy();
}

// What a test's loop reports of the main window while it runs.
void NoteWhetherBlocked(const platform::WindowObject& main) {
  Seen().calls.push_back(platform::IsBlockedByModalRun(main.Peer()) ? "main blocked"
                                                                    : "main takes input");
}

// The observer runs between the dialog's showing and its loop. There each row either ends the
// dialog or fills duringLoops; ExecDialog then blocks until the run is over, and its result and
// the recorded calls are compared.
TEST_F(CoreApplication, AModalRunBlocksItsOwnerAndItsLoopEndsWhateverEndsIt) {
  using Loops = std::vector<std::function<void()>>;
  struct Row {
    const char* label;
    // Runs once the dialog shows, before its loop: ends it, or gives the
    // loops (the dialog's, then any nested in it) what they do.
    std::function<void(platform::Dialog& dialog, platform::WindowObject& owner)> act;
    // What ExecDialog must return.
    int result;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"the dialog ends inside its loop",
       [](platform::Dialog& dialog, platform::WindowObject& owner) {
         // Runs after act has returned. The captures stay valid because act's parameters are
         // references to the dialog and the owner, which live on. The second note comes before
         // "loop 0 returns": the owner is freed as soon as the dialog ends, not when its loop
         // does.
         Seen().duringLoops = Loops{[&] {
           NoteWhetherBlocked(owner);
           dialog.EndDialog(platform::IDOK);
           NoteWhetherBlocked(owner);
         }};
       },
       platform::IDOK,
       {"show MODAL 1", "run loop 0", "main blocked", "quit loop 0", "main takes input",
        "loop 0 returns", "release MODAL"}},
      {"the dialog ends as soon as it shows: no loop runs",
       [](platform::Dialog& dialog, platform::WindowObject&) { dialog.EndDialog(platform::IDOK); },
       platform::IDOK,
       {"show MODAL 1", "release MODAL"}},
      {"its owner is destroyed inside the loop: the run ends with cancel",
       [](platform::Dialog&, platform::WindowObject& owner) {
         // The expected "quit loop 0" precedes "release MAIN": the run is ended before the owner's
         // window is let go.
         Seen().duringLoops = Loops{[&owner] { owner.Destroy(); }};
       },
       platform::IDCANCEL,
       {"show MODAL 1", "run loop 0", "quit loop 0", "release MAIN", "loop 0 returns",
        "release MODAL"}},
      {"its owner goes while a box of the dialog's runs: the dialog's loop ends after the box's",
       [](platform::Dialog& dialog, platform::WindowObject& owner) {
         // The first function belongs to the dialog's loop 0, the second to the box's loop 1,
         // which MessageBox starts from within the first.
         Seen().duringLoops =
             Loops{[&dialog] { platform::MessageBox(&dialog, "Sure?", "Box", platform::MB_OK); },
                   [&dialog, &owner] {
                     // The dialog's run is over here, but the innermost loop is the box's, so no
                     // quit is recorded yet. Answering the box gives "quit loop 1", and "quit loop
                     // 0" follows only after loop 1 has returned.
                     owner.Destroy();
                     // The box is answered.
                     platform::EndModalRun(*platform::ModalWindowOwnedBy(dialog.Peer()));
                   }};
       },
       platform::IDCANCEL,
       {"show MODAL 1", "run loop 0", "message box Sure? owned by MODAL", "show Box 1",
        "run loop 1", "release MAIN", "quit loop 1", "loop 1 returns", "quit loop 0", "release Box",
        "loop 0 returns", "release MODAL"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto* main = new RecordingDialog(nullptr, "MAIN");
    ASSERT_EQ(application_->MakeWindow(main), main);
    Seen().calls.clear();
    // The second row sets no functions, and would otherwise still hold those of the first row.
    Seen().duringLoops.clear();
    platform::SetModalObserver([&row, main](platform::Dialog& dialog) { row.act(dialog, *main); });
    auto* dialog = new platform::Dialog(main, "MODAL");
    const int result = application_->ExecDialog(dialog);
    // The making of the dialog's window is the first test's.
    std::vector<std::string> run;
    // Latches at the first "show MODAL 1", so the dialog's creation and focus entries before it
    // are left out and what follows is kept.
    bool isInRun = false;
    for (const std::string& call : Seen().calls) {
      isInRun |= call == "show MODAL 1";
      if (isInRun) {
        run.push_back(call);
      }
    }
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(run, row.expected);
    EXPECT_FALSE(platform::IsBlockedByModalRun(main->Peer()));
    // The observer refers to this row and this main window, so it must not outlast the iteration.
    platform::SetModalObserver(nullptr);
    // The last two rows have destroyed the owner inside the loop already.
    if (!main->IsDestroyed()) {
      main->Destroy();
    }
  }
}

// The states exist only while loops run, so note copies them into seen at three moments and the
// checks follow once the run is over.
TEST_F(CoreApplication, InputGoesToTheInnermostModalWindowOfABlockedWindowOnly) {
  auto* main = new RecordingDialog(nullptr, "MAIN");
  ASSERT_EQ(application_->MakeWindow(main), main);
  // A window of its own, as a results window is to a dialog of the main window.
  auto* other = new RecordingDialog(nullptr, "HIDDEN");
  ASSERT_EQ(application_->MakeWindow(other), other);
  platform::WindowPeer* mainPeer = main->Peer();
  platform::WindowPeer* otherPeer = other->Peer();
  struct Moment {
    const char* label;
    bool isMainBlocked, isDialogBlocked, isOtherBlocked;
    platform::WindowPeer* forMain;
    platform::WindowPeer* forDialog;
  };
  std::vector<Moment> seen;
  // Filled by the observer before the loop starts, hence before the first note reads it.
  platform::WindowPeer* dialogPeer = nullptr;
  platform::WindowPeer* boxPeer = nullptr;
  auto note = [&](const char* label) {
    seen.push_back(
        {label, platform::IsBlockedByModalRun(mainPeer), platform::IsBlockedByModalRun(dialogPeer),
         platform::IsBlockedByModalRun(otherPeer), platform::WindowTakingInputFor(mainPeer),
         platform::WindowTakingInputFor(dialogPeer)});
  };
  Seen().duringLoops.clear();
  platform::SetModalObserver([&](platform::Dialog& dialog) {
    dialogPeer = dialog.Peer();
    Seen().duringLoops = {[&dialog, &note] {
                            note("the dialog runs");
                            // Returns only after the second function has run as loop 1, so the
                            // moments are stored in the order dialog, box, box answered.
                            platform::MessageBox(&dialog, "Sure?", "Box", platform::MB_OK);
                            note("the box was answered");
                            dialog.EndDialog(platform::IDOK);
                          },
                          [&] {
                            // MessageBox hands out no window, so the box is found through the
                            // dialog that owns it.
                            boxPeer = platform::ModalWindowOwnedBy(dialogPeer);
                            note("a box of the dialog's runs");
                            platform::EndModalRun(*boxPeer);
                          }};
  });
  application_->ExecDialog(new platform::Dialog(main, "MODAL"));
  platform::SetModalObserver(nullptr);
  // Must hold before the entries are indexed below.
  ASSERT_EQ(seen.size(), 3u);
  ASSERT_NE(boxPeer, nullptr);
  EXPECT_TRUE(seen[0].isMainBlocked && !seen[0].isDialogBlocked && !seen[0].isOtherBlocked);
  EXPECT_EQ(seen[0].forMain, dialogPeer);
  EXPECT_EQ(seen[0].forDialog, dialogPeer);
  // The box blocks the dialog; the main window's input goes on to the box.
  EXPECT_TRUE(seen[1].isMainBlocked && seen[1].isDialogBlocked && !seen[1].isOtherBlocked);
  // The search follows the chain of owners to its end: main to dialog, dialog to box.
  EXPECT_EQ(seen[1].forMain, boxPeer);
  EXPECT_EQ(seen[1].forDialog, boxPeer);
  EXPECT_TRUE(seen[2].isMainBlocked && !seen[2].isDialogBlocked);
  EXPECT_EQ(seen[2].forMain, dialogPeer);
  EXPECT_FALSE(platform::IsBlockedByModalRun(mainPeer));
  // With no modal run left, a window takes its own input.
  EXPECT_EQ(platform::WindowTakingInputFor(mainPeer), mainPeer);
  EXPECT_EQ(platform::WindowTakingInputFor(otherPeer), otherPeer);
  other->Destroy();
  main->Destroy();
}

TEST_F(CoreApplication, TheLoopEndsWhenTheMainWindowIsDestroyed) {
  class MainApplication : public platform::Application {
   public:
    MainApplication() : Application("Core") {}
    void InitMainWindow() override { SetMainWindow(new RecordingDialog(nullptr, "MAIN")); }
  };
  // The fixture's application is removed first, so that it does not exist beside the one made
  // here.
  application_.reset();
  MainApplication application;
  application.Start();
  ASSERT_NE(application.MainWindow(), nullptr);
  platform::WindowObject* main = application.MainWindow();
  // Leaves out the records of Start, so the comparison covers the loop alone.
  Seen().calls.clear();
  // The pointer is captured by value. Destroying the main window is all this loop does, so the
  // recorded quit can come from nothing else.
  Seen().duringLoops = {[main] { main->Destroy(); }};
  EXPECT_EQ(application.Run(), 0);
  const std::vector<std::string> expected = {"run loop 0", "release MAIN", "quit loop 0",
                                             "loop 0 returns"};
  EXPECT_EQ(Seen().calls, expected);
  // The application forgets a destroyed main window instead of keeping a stale pointer.
  EXPECT_EQ(application.MainWindow(), nullptr);
}

}  // namespace
