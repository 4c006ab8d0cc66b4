// The dialog manager: Tab over tab stops in template order, arrows within a
// radio group, Enter and Escape in modeless windows and in modal dialogs.

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "platform/qt/qt_window_services.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/qt_widgets.h"

namespace window_test {
namespace {

using platform::Key;

TEST_F(WindowTest, EnterAndEscapeCloseNothingWithoutControlsOneAndTwo) {
  TestWindow* window = MakeMain();
  window->SetFocus();
  driver::ProcessEvents();
  ASSERT_EQ(driver::FocusedControlId(*window), TextField);

  driver::PressKey(*window, Key::Enter);
  driver::PressKey(*window, Key::Escape);
  driver::ProcessEvents();
  // Both arrive as commands without a control: no id response, no closing.
  EXPECT_EQ(log_, (Log{"command 1:0", "command 2:0"}));
  EXPECT_FALSE(window->IsDestroyed());
  EXPECT_TRUE(window->IsVisible());
}

TEST_F(WindowTest, EscapeClosesAWindowThatHasACancelControl) {
  TestWindow* main = MakeMain();
  bool isGone = false;
  TestWindow* owned = MakeOwned(main, "WITHCANCEL");
  ASSERT_NE(owned, nullptr);
  owned->onDestroy = [&isGone] { isGone = true; };

  driver::PressKey(*owned, Key::Escape);
  driver::ProcessEvents();
  EXPECT_TRUE(isGone) << "IDCANCEL from control 2 runs the cancel processing";
  EXPECT_EQ(std::find(main->Children().begin(), main->Children().end(), owned),
            main->Children().end());
}

TEST_F(WindowTest, EnterClicksTheFocusedPushButtonElseTheDefaultOne) {
  TestWindow* main = MakeMain();
  TestWindow* owned = MakeOwned(main);
  ASSERT_NE(owned, nullptr);

  // Focus in the list (not a push button): the default push button "Launch".
  owned->Results->AddString("entry");
  log_.clear();
  driver::ClickListEntry(*owned, ResultList, 0);
  ASSERT_EQ(driver::FocusedControlId(*owned), ResultList);
  driver::PressKey(*owned, Key::Enter);
  EXPECT_EQ(log_, (Log{"400:1", "401:0"}));

  // A click gives "Close" the focus, and Enter clicks it again.
  log_.clear();
  driver::Click(*owned, CloseButton);
  ASSERT_EQ(driver::FocusedControlId(*owned), CloseButton);
  driver::PressKey(*owned, Key::Enter);
  EXPECT_EQ(log_, (Log{"402:0", "402:0"}));
}

// The button drawn as the default is the one Enter clicks; where Enter sends
// IDOK instead, none is, not even the push button that is the first control.
TEST_F(WindowTest, NoButtonIsDrawnAsTheDefaultWhileEnterSendsIdOk) {
  TestWindow* main = MakeMain();
  TestWindow* owned = MakeOwned(main, "PUSHFIRST");
  ASSERT_NE(owned, nullptr);
  QPushButton* go = nullptr;
  for (QPushButton* button : WidgetOf(*owned)->findChildren<QPushButton*>()) {
    if (button->text() == "Go") {
      go = button;
    }
  }
  ASSERT_NE(go, nullptr);

  ASSERT_EQ(driver::FocusedControlId(*owned), TextField);
  EXPECT_FALSE(go->isDefault());
  log_.clear();
  driver::PressKey(*owned, Key::Enter);
  EXPECT_EQ(log_, (Log{"command 1:0"}));

  // With the focus, the push button is the default; without it, none is again.
  driver::Click(*owned, GoButton);
  ASSERT_EQ(driver::FocusedControlId(*owned), GoButton);
  EXPECT_TRUE(go->isDefault());
  driver::PressKey(*owned, Key::Tab);
  ASSERT_EQ(driver::FocusedControlId(*owned), TextField);
  EXPECT_FALSE(go->isDefault());
}

TEST_F(WindowTest, TabVisitsTabStopsInTemplateOrderThenProgramCreatedBoxes) {
  auto* window = new TestWindow(nullptr, "MAIN", log_, "TestMain");
  auto* edit = new platform::Edit(window, TextField, 256);
  new platform::CheckBox(window, 301, "TXT", 25, 78, 70, 25);
  new platform::CheckBox(window, 302, "BAT", 105, 78, 70, 25);
  application_->SetMainWindow(window);
  ASSERT_EQ(application_->MakeWindow(window), window);
  window->SetFocus();
  driver::ProcessEvents();

  // Radio buttons, the list and the push buttons have no tab stop.
  std::vector<int> forward{driver::FocusedControlId(*window)};
  for (int i = 0; i < 4; ++i) {
    driver::PressKey(*window, Key::Tab);
    forward.push_back(driver::FocusedControlId(*window));
  }
  EXPECT_EQ(forward, (std::vector<int>{TextField, Combo, 301, 302, TextField}));

  std::vector<int> backward;
  for (int i = 0; i < 2; ++i) {
    driver::PressKey(*window, Key::BackTab);
    backward.push_back(driver::FocusedControlId(*window));
  }
  EXPECT_EQ(backward, (std::vector<int>{302, 301}));

  // Tabbing into an edit field selects its whole text.
  edit->SetText("hello");
  edit->SetSelection(1, 1);
  driver::PressKey(*window, Key::Tab);
  driver::PressKey(*window, Key::Tab);
  ASSERT_EQ(driver::FocusedControlId(*window), TextField);
  EXPECT_EQ(driver::Selection(*window, TextField), std::make_pair(0, 5));
}

TEST_F(WindowTest, ArrowsMoveWithinTheGroupAndChooseRadioButtons) {
  auto* window = new TestWindow(nullptr, "MAIN", log_, "TestMain");
  auto* one = new platform::RadioButton(window, RadioOne);
  auto* two = new platform::RadioButton(window, RadioTwo);
  application_->SetMainWindow(window);
  ASSERT_EQ(application_->MakeWindow(window), window);

  driver::Click(*window, RadioOne);
  ASSERT_EQ(driver::FocusedControlId(*window), RadioOne);
  EXPECT_EQ(one->GetCheck(), 1);
  log_.clear();

  driver::PressKey(*window, Key::Down);
  EXPECT_EQ(driver::FocusedControlId(*window), RadioTwo);
  EXPECT_EQ(one->GetCheck(), 0);
  EXPECT_EQ(two->GetCheck(), 1);
  EXPECT_EQ(log_, (Log{"102:0"}));

  // Up goes back; the group (up to the group box) wraps around at its start.
  driver::PressKey(*window, Key::Up);
  EXPECT_EQ(driver::FocusedControlId(*window), RadioOne);
  driver::PressKey(*window, Key::Up);
  EXPECT_EQ(driver::FocusedControlId(*window), QuitButton);

  // Down from the second radio button reaches the edit, whose whole text is
  // selected as Tab would select it.
  auto* edit = new platform::Edit(window, TextField, 64);
  edit->SetupInParentWindow(*window->Peer());
  edit->SetText("words");
  edit->SetSelection(2, 2);
  driver::Click(*window, RadioTwo);
  driver::PressKey(*window, Key::Down);
  ASSERT_EQ(driver::FocusedControlId(*window), TextField);
  EXPECT_EQ(driver::Selection(*window, TextField), std::make_pair(0, 5));
}

TEST_F(WindowTest, InAModalDialogEnterEndsThroughTheDefaultButtonAndEscapeDoesNothing) {
  TestWindow* main = MakeMain();
  int result = 0;
  std::vector<int> focusSeen;
  bool stillRunningAfterEscape = false;
  driver::WhenModal([&](platform::WindowObject& dialog) {
    focusSeen.push_back(driver::FocusedControlId(dialog));
    driver::PressKey(dialog, Key::Escape);
    driver::ProcessEvents();
    stillRunningAfterEscape = static_cast<platform::Dialog&>(dialog).IsModal();
    driver::PressKey(dialog, Key::Tab);
    focusSeen.push_back(driver::FocusedControlId(dialog));
    driver::PressKey(dialog, Key::Enter);
  });
  result = application_->ExecDialog(new TestDialog(main, log_));

  EXPECT_TRUE(stillRunningAfterEscape);
  // OK is the only tab stop: the focus starts and stays there.
  EXPECT_EQ(focusSeen, (std::vector<int>{ModalOk, ModalOk}));
  EXPECT_EQ(log_, (Log{"modal 720:0"}));
  EXPECT_EQ(result, platform::IDOK);
}

TEST_F(WindowTest, ClosingAModalDialogFromItsSystemMenuEndsItWithCancel) {
  TestWindow* main = MakeMain();
  driver::WhenModal([](platform::WindowObject& dialog) { driver::CloseFromSystemMenu(dialog); });
  EXPECT_EQ(application_->ExecDialog(new TestDialog(main, log_)), platform::IDCANCEL);
  EXPECT_TRUE(log_.empty());
}

TEST_F(WindowTest, AltWithALetterTypesNothingAndAltF4ClosesAsTheSystemMenuDoes) {
  TestWindow* main = MakeMain();
  auto* edit = new platform::Edit(main, TextField, 64);
  // Bound after the window was made: set up by hand, as the window would.
  edit->SetupInParentWindow(*main->Peer());
  edit->SetText("kept");
  edit->SetSelection(4, 4);
  edit->SetFocus();
  driver::ProcessEvents();
  ASSERT_EQ(driver::FocusedControlId(*main), TextField);
  driver::PressKey(*main, Key::AltF);
  EXPECT_EQ(edit->GetText(), "kept");

  bool isGone = false;
  TestWindow* owned = MakeOwned(main);
  ASSERT_NE(owned, nullptr);
  owned->onDestroy = [&isGone] { isGone = true; };
  driver::PressKey(*owned, Key::AltF4);
  driver::ProcessEvents();
  EXPECT_TRUE(isGone) << "Alt+F4 runs the cancel processing";
}

TEST_F(WindowTest, AMessageBoxIsWideEnoughForItsCaption) {
  MakeMain();
  const std::string caption = "A Caption Far Wider Than The Text";
  int width = 0;
  int captionWidth = 0;
  platform::SetMessageBoxObserver([&](QMessageBox& box, const platform::MessageBoxRecord&) {
    QPointer<QMessageBox> shown = &box;
    QTimer::singleShot(0, &box, [&, shown] {
      QFont bold = shown->font();
      bold.setBold(true);
      captionWidth = QFontMetrics(bold).horizontalAdvance(shown->windowTitle());
      width = shown->width();
      shown->button(QMessageBox::Ok)->click();
    });
  });
  platform::MessageBox(nullptr, "x", caption, platform::MB_OK);
  driver::AnswerMessageBoxes();
  ASSERT_GT(captionWidth, 0);
  // The caption, and beside it the frame's icon and the three buttons that
  // openbox draws on every window.
  EXPECT_GE(width,
            captionWidth + 4 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

}  // namespace
}  // namespace window_test
