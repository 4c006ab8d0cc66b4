// Modality, ownership and deferred destruction: a modal run blocks only its
// owner and survives the owner's destruction; owned windows go with the main
// window, whose destruction ends the loop; a window destroyed inside its own
// response is deleted only after the dispatch returns.

#include <algorithm>

#include "tests/platform/window_fixture.h"

namespace window_test {
namespace {

// Compares addresses only and never follows `child`, so a test may pass the pointer of a window
// that has already been deleted, as the modal run test below does after its dialog is gone.
bool HasChild(const platform::WindowObject& parent, const platform::WindowObject* child) {
  const auto& children = parent.Children();
  return std::find(children.begin(), children.end(), child) != children.end();
}

TEST_F(WindowTest, AModalRunBlocksItsOwnerButNotTheOwnersOtherWindows) {
  TestWindow* main = MakeMain();
  TestWindow* owned = MakeOwned(main);
  ASSERT_NE(owned, nullptr);
  bool dialogDeleted = false;
  auto* dialog = new TestDialog(main, log_);
  dialog->onDestroy = [&dialogDeleted] { dialogDeleted = true; };

  // Recorded inside the run, because by the time ExecDialog returns the owner takes input again.
  bool blocked = false;
  // Registered before ExecDialog, which returns only once the dialog has ended: the callback is
  // the test's one chance to act during the run.
  driver::WhenModal([&](platform::WindowObject& running) {
    blocked = driver::IsBlockedByModal(*main);
    driver::Click(*main, GoButton);  // Takes no input.
    driver::PressKey(*main, platform::Key::Enter);
    driver::CloseFromSystemMenu(*main);   // Cannot be closed meanwhile.
    driver::Click(*owned, LaunchButton);  // Stays usable.
    driver::Click(running, ModalRadioB);
    // Must come last, since OK ends the run that the steps above need.
    driver::Click(running, ModalOk);
  });
  const int result = application_->ExecDialog(dialog);

  EXPECT_TRUE(blocked);
  // The exact log proves the blocking by what is absent. The Go button would have added "108:0",
  // as it does at the end of this test, and Enter would have left an entry too. What remains is
  // Launch in the owned window, then the dialog's radio button and OK.
  EXPECT_EQ(log_, (Log{"401:0", "modal 703:0", "modal 720:0"}));
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_TRUE(dialogDeleted) << "the run deletes its dialog object";
  EXPECT_FALSE(HasChild(*main, dialog));
  EXPECT_FALSE(main->IsDestroyed());
  EXPECT_FALSE(driver::IsBlockedByModal(*main));
  log_.clear();
  driver::Click(*main, GoButton);
  EXPECT_EQ(log_, (Log{"108:0"}));
}

TEST_F(WindowTest, AModalRunSurvivesTheDestructionOfItsOwner) {
  TestWindow* main = MakeMain();
  TestWindow* owned = MakeOwned(main);
  ASSERT_NE(owned, nullptr);
  bool mainDeleted = false;
  bool dialogDeleted = false;
  main->onDestroy = [&mainDeleted] { mainDeleted = true; };
  auto* dialog = new TestDialog(main, log_);
  dialog->onDestroy = [&dialogDeleted] { dialogDeleted = true; };
  // The owned window, still usable during the run, ends the program.
  owned->actions[LaunchButton] = [main](Message&) { main->Destroy(); };
  // The callback never answers the dialog itself. Launch destroys the main window, and that alone
  // has to end the run, hence IDCANCEL below rather than IDOK.
  driver::WhenModal([&](platform::WindowObject&) { driver::Click(*owned, LaunchButton); });

  const int result = application_->ExecDialog(dialog);
  EXPECT_EQ(result, platform::IDCANCEL);
  EXPECT_TRUE(dialogDeleted);
  // Checked before any events are processed: the application drops its main window at once, while
  // the deletion of the object waits for the loop.
  EXPECT_EQ(application_->MainWindow(), nullptr);
  // The main window's own response is not running; it goes with the loop's next turn.
  driver::ProcessEvents();
  EXPECT_TRUE(mainDeleted);
  EXPECT_TRUE(driver::TopLevelWindows().empty());
}

TEST_F(WindowTest, TheMainWindowTakesItsOwnedWindowsAndEndsTheLoop) {
  TestWindow* main = MakeMain();
  int ownedDeleted = 0;
  for (int i = 0; i < 2; ++i) {
    TestWindow* owned = MakeOwned(main);
    ASSERT_NE(owned, nullptr);
    owned->onDestroy = [&ownedDeleted] { ++ownedDeleted; };
  }
  // The main window and its two owned ones, so the empty list at the end means that all three
  // went.
  ASSERT_EQ(driver::TopLevelWindows().size(), 3u);
  main->actions[QuitButton] = [main](Message& message) { main->Cancel(message); };
  // Posted rather than clicked here, because Run blocks: the click has to arrive from inside the
  // loop it is meant to end.
  driver::Post([main] { driver::Click(*main, QuitButton); });

  EXPECT_EQ(application_->Run(), 0);
  EXPECT_EQ(ownedDeleted, 2);
  EXPECT_EQ(application_->MainWindow(), nullptr);
  EXPECT_TRUE(driver::TopLevelWindows().empty());
}

TEST_F(WindowTest, ClosingAnOwnedWindowReleasesItAndLeavesTheOthers) {
  TestWindow* main = MakeMain();
  TestWindow* first = MakeOwned(main);
  TestWindow* second = MakeOwned(main);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  bool firstDeleted = false;
  first->onDestroy = [&firstDeleted] { firstDeleted = true; };

  // Closing only starts the destruction; the deletion is seen after the events are processed.
  driver::CloseFromSystemMenu(*first);
  driver::ProcessEvents();
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(HasChild(*main, first));
  EXPECT_TRUE(HasChild(*main, second));
  EXPECT_EQ(driver::TopLevelWindows(), (std::vector<platform::WindowObject*>{main, second}));
}

TEST_F(WindowTest, AWindowDestroyedInsideItsResponseIsDeletedAfterTheDispatch) {
  TestWindow* main = MakeMain();
  TestWindow* owned = MakeOwned(main);
  ASSERT_NE(owned, nullptr);
  // Gives the response an entry to read back at index 0 after it has closed the window.
  owned->Results->AddString("C:\\A.TXT");
  bool deleted = false;
  owned->onDestroy = [&deleted] { deleted = true; };
  bool aliveAfterClose = false;
  std::string readAfterClose;
  // The window pointer is captured by value, the flags by reference; the flags are locals of the
  // test and outlive the click.
  owned->actions[LaunchButton] = [&, owned](Message& message) {
    owned->Cancel(message);
    // Like a launch that closed its window: the object is still whole here.
    aliveAfterClose = !deleted;
    readAfterClose = owned->Results->GetString(0);
  };

  // No events are processed between this click and the next three checks, so they see the state
  // right after the dispatch: detached and hidden, but not yet deleted.
  driver::Click(*owned, LaunchButton);
  EXPECT_TRUE(aliveAfterClose);
  EXPECT_FALSE(HasChild(*main, owned)) << "detached at once";
  EXPECT_TRUE(driver::FindWindow("Owned") == nullptr) << "hidden at once";
  driver::ProcessEvents();
  EXPECT_TRUE(deleted);
}

TEST_F(WindowTest, AWindowThatDestroysItsOwnerInsideItsResponseEndsTheLoop) {
  TestWindow* main = MakeMain();
  TestWindow* owned = MakeOwned(main);
  ASSERT_NE(owned, nullptr);
  bool mainDeleted = false;
  bool ownedDeleted = false;
  main->onDestroy = [&mainDeleted] { mainDeleted = true; };
  owned->onDestroy = [&ownedDeleted] { ownedDeleted = true; };
  // The harder case: the response belongs to a window that goes down with its owner, so its own
  // object must outlast the Destroy call it makes.
  owned->actions[LaunchButton] = [&, owned, main](Message&) {
    main->Destroy();
    // Both objects stay whole until the response returns.
    owned->SetCaption(mainDeleted || ownedDeleted ? "deleted too early" : "still whole");
  };
  driver::Post([owned] { driver::Click(*owned, LaunchButton); });

  // Returns only because the posted click destroyed the main window. Both deletions are checked
  // without processing further events, so they must be done by the time Run returns.
  EXPECT_EQ(application_->Run(), 0);
  EXPECT_TRUE(mainDeleted);
  EXPECT_TRUE(ownedDeleted);
}

TEST_F(WindowTest, MinimisingTheMainWindowHidesItsOwnedWindowsUntilRestored) {
  TestWindow* main = MakeMain();
  TestWindow* owned = MakeOwned(main);
  TestWindow* hiddenBefore = MakeOwned(main);
  ASSERT_NE(owned, nullptr);
  ASSERT_NE(hiddenBefore, nullptr);
  // Hidden by the program before minimising, this window is the counterexample: a restore that
  // simply showed every owned window would wrongly bring it back.
  hiddenBefore->Show(platform::SW_HIDE);

  main->Show(platform::SW_MINIMIZE);
  driver::ProcessEvents();
  EXPECT_TRUE(main->IsMinimized());
  EXPECT_FALSE(owned->IsVisible());

  main->Show(platform::SW_RESTORE);
  driver::ProcessEvents();
  EXPECT_FALSE(main->IsMinimized());
  EXPECT_TRUE(owned->IsVisible());
  EXPECT_FALSE(hiddenBefore->IsVisible()) << "only what minimising hid comes back";
}

}  // namespace
}  // namespace window_test
