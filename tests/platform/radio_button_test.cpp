// Radio buttons: every way a user or a tool can check one (mouse, keys, an
// accessibility action, a call on the widget) goes through the group rule
// and reaches the window as a click; the program's BM_SETCHECK keeps its own
// rule and sends nothing.

#include <QAbstractButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qt_window_peer.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/accessibility.h"

namespace window_test {
namespace {

class RadioButtonTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_ = new TestWindow(nullptr, "MAIN", log_, "TestMain");
    one_ = new platform::RadioButton(window_, RadioOne);
    two_ = new platform::RadioButton(window_, RadioTwo);
    application_->SetMainWindow(window_);
    ASSERT_EQ(application_->MakeWindow(window_), window_);
    driver::ProcessEvents();
  }

  QAbstractButton* Widget(int id) const {
    auto* peer = dynamic_cast<platform::QtWindowPeer*>(window_->Peer());
    return qobject_cast<QAbstractButton*>(peer->ControlWithId(id)->Widget());
  }

  // The checked ones of the group as the program's objects, the widgets and
  // the accessibility interfaces see them; all three must agree.
  std::vector<int> Checked() const {
    std::vector<int> checked;
    for (auto [id, object] : {std::pair{RadioOne, one_}, std::pair{RadioTwo, two_}}) {
      const bool isChecked = object->GetCheck() == platform::BF_CHECKED;
      EXPECT_EQ(driver::IsChecked(*window_, id), isChecked) << "widget of " << id;
      EXPECT_EQ(IsAccessiblyChecked(AccessibleOf(*window_, id)), isChecked)
          << "accessibility state of " << id;
      if (isChecked) {
        checked.push_back(id);
      }
    }
    return checked;
  }

  TestWindow* window_ = nullptr;
  platform::RadioButton* one_ = nullptr;
  platform::RadioButton* two_ = nullptr;
};

TEST_F(RadioButtonTest, EveryWayOfCheckingOneGoesThroughTheGroupRuleAsAClick) {
  struct Case {
    const char* label;
    std::function<void()> act;
    std::vector<int> checked;
    Log log;
  };
  const QString toggle = QAccessibleActionInterface::toggleAction();
  const std::vector<Case> cases = {
      {"a click on the other one",
       [&] { driver::Click(*window_, RadioTwo); },
       {RadioTwo},
       {"102:0"}},
      {"a click on the checked one",
       [&] { driver::Click(*window_, RadioOne); },
       {RadioOne},
       {"101:0"}},
      {"an arrow key onto the other one",
       [&] {
         one_->SetFocus();
         driver::PressKey(*window_, platform::Key::Right);
       },
       {RadioTwo},
       {"102:0"}},
      {"Space on the other one",
       [&] {
         two_->SetFocus();
         driver::PressKey(*window_, platform::Key::Space);
       },
       {RadioTwo},
       {"102:0"}},
      {"the accessibility Toggle of the other one",
       [&] { EXPECT_TRUE(DoAccessibleAction(AccessibleOf(*window_, RadioTwo), toggle)); },
       {RadioTwo},
       {"102:0"}},
      {"the accessibility Toggle of the checked one",
       [&] { EXPECT_TRUE(DoAccessibleAction(AccessibleOf(*window_, RadioOne), toggle)); },
       {RadioOne},
       {"101:0"}},
      {"a call that checks the other one's widget",
       [&] { Widget(RadioTwo)->setChecked(true); },
       {RadioTwo},
       {"102:0"}},
      {"a call that unchecks the checked one's widget",
       [&] { Widget(RadioOne)->setChecked(false); },
       {RadioOne},
       {"101:0"}},
      {"the widget's own toggle of the checked one",
       [&] { Widget(RadioOne)->toggle(); },
       {RadioOne},
       {"101:0"}},
      // BM_SETCHECK clears nothing and notifies no one, as the program expects.
      {"the program's BM_SETCHECK of the other one",
       [&] { two_->SetCheck(platform::BF_CHECKED); },
       {RadioOne, RadioTwo},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    two_->SetCheck(platform::BF_UNCHECKED);
    one_->SetCheck(platform::BF_CHECKED);
    ASSERT_EQ(Checked(), std::vector<int>{RadioOne});
    log_.clear();
    c.act();
    driver::ProcessEvents();
    EXPECT_EQ(Checked(), c.checked);
    EXPECT_EQ(log_, c.log);
  }
}

// A radio button is labelled by the innermost named frame that holds it,
// whichever of two nested frames the template lists first.
TEST_F(WindowTest, ARadioButtonIsLabelledByTheInnerOfNestedFrames) {
  TestWindow* main = MakeMain();
  TestWindow* frames = MakeOwned(main, "FRAMES");
  ASSERT_NE(frames, nullptr);
  using Names = std::vector<std::string>;
  struct Row {
    const char* label;
    int id;
    QAccessible::Relation relation;
    Names names;
  };
  const Row rows[] = {
      {"in the inner frame, listed second", 803, QAccessible::Label, {"Inner"}},
      {"in the outer frame only", 804, QAccessible::Label, {"Outer"}},
      {"in the inner frame, listed first", 807, QAccessible::Label, {"Second inner"}},
      {"the inner frame", 802, QAccessible::Labelled, {"In inner"}},
      {"the outer frame", 801, QAccessible::Labelled, {"In outer"}},
      {"the second inner frame", 806, QAccessible::Labelled, {"In second inner"}},
      {"the second outer frame", 805, QAccessible::Labelled, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(RelatedNames(AccessibleOf(*frames, row.id), row.relation), row.names);
  }
}

}  // namespace
}  // namespace window_test
