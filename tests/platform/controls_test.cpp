// The controls' operations: texts kept as the program's bytes, limits in
// bytes and in the visible width, list and combo-box operations, check
// states, and control types that replace the focus and cursor processing.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <array>

#include "platform/qt/qt_window_peer.h"
#include "tests/platform/window_fixture.h"

namespace window_test {
namespace {

// The main test window with objects bound to its edit, list, combo box and radio buttons.
class ControlsTest : public WindowTest {
 protected:
  void Make(int editLength = 256, int comboLength = 256) {
    if (window_ != nullptr && !window_->IsDestroyed()) {
      window_->Destroy();
    }
    driver::ProcessEvents();
    window_ = new TestWindow(nullptr, "MAIN", log_, "TestMain");
    one_ = new platform::RadioButton(window_, RadioOne);
    two_ = new platform::RadioButton(window_, RadioTwo);
    edit_ = new platform::Edit(window_, TextField, editLength);
    combo_ = new platform::ComboBox(window_, Combo, comboLength);
    list_ = new platform::ListBox(window_, History);
    application_->SetMainWindow(window_);
    ASSERT_EQ(application_->MakeWindow(window_), window_);
    driver::ProcessEvents();
  }

  TestWindow* window_ = nullptr;
  platform::RadioButton* one_ = nullptr;
  platform::RadioButton* two_ = nullptr;
  platform::Edit* edit_ = nullptr;
  platform::ComboBox* combo_ = nullptr;
  platform::ListBox* list_ = nullptr;
};

// A file name that is not UTF-8 (Latin-1 bytes).
constexpr std::string_view Latin1Path = "C:\\Caf\xe9\\na\xefve.txt";

TEST_F(ControlsTest, TextsKeepTheProgramsBytesUntilTheUserEditsThem) {
  Make();
  edit_->SetText(Latin1Path);
  EXPECT_EQ(edit_->GetText(), Latin1Path);
  list_->InsertString(Latin1Path, -1);
  combo_->InsertString(Latin1Path, 0);
  combo_->SetSelIndex(0);
  EXPECT_EQ(list_->GetString(0), Latin1Path);
  EXPECT_EQ(driver::ListEntries(*window_, History),
            (std::vector<std::string>{std::string(Latin1Path)}));
  EXPECT_EQ(combo_->GetText(), Latin1Path) << "the entry's bytes, not its shown form";
  list_->SetSelIndex(0);
  std::array<char, 256> buffer{};
  EXPECT_EQ(list_->GetSelString(buffer), static_cast<int>(Latin1Path.size()));
  EXPECT_EQ(std::string_view(buffer.data()), Latin1Path);

  // Once the user types, the field holds what it shows, as UTF-8.
  edit_->SetSelection(0, 0);
  driver::Type(*window_, TextField, "x");
  EXPECT_EQ(edit_->GetText(), "xC:\\Caf\xef\xbf\xbd\\na\xef\xbf\xbdve.txt");
}

TEST_F(ControlsTest, TypingStopsAtTheLimitCountedInBytes) {
  struct Case {
    const char* label;
    int textLength;  // As given when binding: the limit is one less.
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {"ASCII", 6, "abcdefgh", "abcde"},
      {"a two-byte letter never split", 6, "\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9"},
      {"the last byte still takes a one-byte letter", 6, "\xc3\xa9\xc3\xa9\xc3\xa9x",
       "\xc3\xa9\xc3\xa9x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Make(c.textLength);
    driver::Type(*window_, TextField, c.typed);
    EXPECT_EQ(edit_->GetText(), c.expected);
  }

  // A text the program put in past the limit stands, and takes no more.
  Make(4);
  edit_->SetText("abcdef");
  edit_->SetSelection(6, 6);
  driver::Type(*window_, TextField, "x");
  EXPECT_EQ(edit_->GetText(), "abcdef");
  edit_->SetSelection(0, 2);
  driver::Type(*window_, TextField, "y");
  EXPECT_EQ(edit_->GetText(), "ycdef") << "typing over a selection that shortens it is let through";
}

TEST_F(ControlsTest, AFieldWithoutHorizontalScrollingRefusesTextPastItsWidth) {
  Make();
  const std::string typed(100, 'W');
  driver::Type(*window_, TextField, typed);
  const std::string inField = edit_->GetText();
  EXPECT_GT(inField.size(), 3u);
  EXPECT_LT(inField.size(), typed.size());
  // The combo box's edit field (no CBS_AUTOHSCROLL) stops at its own width too.
  driver::Type(*window_, Combo, typed);
  EXPECT_GT(combo_->GetText().size(), 3u);
  EXPECT_LT(combo_->GetText().size(), typed.size());
  // Deleting still works in a full field.
  edit_->SetSelection(0, 1);
  driver::Type(*window_, TextField, "i");
  EXPECT_EQ(edit_->GetText(), "i" + inField.substr(1));
}

// Every way the user puts text in a field respects its limit: what does not
// fit of a paste or a drop is cut, never inside a letter, and a line break
// of a multi-line edit counts its two bytes (CR LF).
TEST_F(ControlsTest, PastedAndDroppedTextIsCutToTheLimit) {
  enum class Way { Paste, Drop };
  struct Case {
    const char* label;
    int id;
    Way way;
    int textLength;  // As given when binding: the limit is one less.
    std::string before;
    bool selectAll;  // Else the caret stands at the end.
    std::string inserted;
    std::string expected;
  };
  const Case cases[] = {
      {"single-line paste", LineField, Way::Paste, 6, "ab", false, "cdefgh", "abcde"},
      {"single-line paste of two-byte letters", LineField, Way::Paste, 6, "a", false,
       "\xc3\xa9\xc3\xa9\xc3\xa9", "a\xc3\xa9\xc3\xa9"},
      {"single-line paste over the whole text", LineField, Way::Paste, 6, "abcde", true,
       "123456789", "12345"},
      {"single-line paste into a full field", LineField, Way::Paste, 6, "abcde", false, "x",
       "abcde"},
      {"single-line drop", LineField, Way::Drop, 6, "ab", false, "cdefgh", "abcde"},
      // The program's text leaves a combo box's caret at its start.
      {"combo box field paste", Combo, Way::Paste, 6, "ab", false, "cdefgh", "cdeab"},
      {"multi-line paste", TextField, Way::Paste, 12, "", false, "one\ntwo\nthree",
       "one\r\ntwo\r\nt"},
      {"multi-line paste of a line break that just fits", TextField, Way::Paste, 6, "abc", false,
       "\nd", "abc\r\n"},
      {"multi-line paste of a line break that does not fit", TextField, Way::Paste, 5, "abc", false,
       "\nd", "abc"},
      {"multi-line paste of two-byte letters", TextField, Way::Paste, 6, "a", false,
       "\xc3\xa9\xc3\xa9\xc3\xa9", "a\xc3\xa9\xc3\xa9"},
      {"multi-line paste over the whole text", TextField, Way::Paste, 6, "abcde", true, "123456789",
       "12345"},
      {"multi-line drop", TextField, Way::Drop, 6, "ab", false, "cdefgh", "abcde"},
      // A text the program put in may exceed the limit; nothing may be added to it.
      {"single-line field over its limit", LineField, Way::Paste, 4, "abcdef", false, "x",
       "abcdef"},
      {"multi-line field over its limit", TextField, Way::Paste, 4, "abcdef", false, "x", "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto* window = new TestWindow(nullptr, "NOTES", log_, "TestOwned");
    platform::Edit* edit = nullptr;
    platform::ComboBox* combo = nullptr;
    if (c.id == Combo) {
      combo = new platform::ComboBox(window, Combo, c.textLength);
    } else {
      edit = new platform::Edit(window, c.id, c.textLength);
    }
    ASSERT_EQ(application_->MakeWindow(window), window);
    const int end = static_cast<int>(c.before.size());
    if (edit != nullptr) {
      edit->SetText(c.before);
      edit->SetSelection(c.selectAll ? 0 : end, end);
    } else {
      // The program's text leaves the caret at its start, as it shows the start.
      ASSERT_FALSE(c.selectAll);
      combo->SetText(c.before);
    }
    if (c.way == Way::Paste) {
      driver::Paste(*window, c.id, c.inserted);
    } else {
      driver::Drop(*window, c.id, c.inserted);
    }
    EXPECT_EQ(edit != nullptr ? edit->GetText() : combo->GetText(), c.expected);
    window->Destroy();
    driver::ProcessEvents();
  }

  // A paste into a field without horizontal scrolling stops where typing would.
  const std::string wide(100, 'W');
  Make();
  driver::Type(*window_, TextField, wide);
  const std::string typed = edit_->GetText();
  Make();
  driver::Paste(*window_, TextField, wide);
  EXPECT_EQ(edit_->GetText(), typed);
  EXPECT_LT(typed.size(), wide.size());
}

// Enter in a multi-line edit breaks the line only while CR LF still fits,
// and a selected line break counts those two bytes too.
TEST_F(ControlsTest, ALineBreakTypedIntoAMultilineEditCountsTwoBytes) {
  auto* window = new TestWindow(nullptr, "NOTES", log_, "TestOwned");
  auto* notes = new platform::Edit(window, TextField, 6);
  ASSERT_EQ(application_->MakeWindow(window), window);
  driver::Type(*window, TextField, "abcd");
  driver::PressKey(*window, platform::Key::Enter);
  EXPECT_EQ(notes->GetText(), "abcd");
  notes->SetText("abc");
  notes->SetSelection(3, 3);
  driver::PressKey(*window, platform::Key::Enter);
  driver::Type(*window, TextField, "x");
  EXPECT_EQ(notes->GetText(), "abc\r\n");
  window->Destroy();
  driver::ProcessEvents();

  // A selected line break frees its two bytes for what is typed over it.
  struct Case {
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"\xc3\xa9",
       "a\xc3\xa9"
       "bcd"},                       // Two bytes for two: it fits.
      {"\xe2\x82\xac", "a\r\nbcd"},  // Three bytes for two: refused, the break stays.
  };
  auto* full = new TestWindow(nullptr, "NOTES", log_, "TestOwned");
  auto* field = new platform::Edit(full, TextField, 7);
  ASSERT_EQ(application_->MakeWindow(full), full);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    field->SetText("a\r\nbcd");  // At the limit of six bytes.
    field->SetSelection(1, 3);
    driver::Type(*full, TextField, c.typed);
    EXPECT_EQ(field->GetText(), c.expected);
  }
  full->Destroy();
}

TEST_F(ControlsTest, SelectionAndReplacementCountBytes) {
  Make();
  edit_->SetText("\xc3\xa9t\xc3\xa9");  // "été": five bytes.
  edit_->SetSelection(0, edit_->GetTextLength());
  EXPECT_EQ(driver::Selection(*window_, TextField), std::make_pair(0, 5));
  edit_->SetSelection(2, 3);
  edit_->ReplaceSelection("a");
  EXPECT_EQ(edit_->GetText(),
            "\xc3\xa9"
            "a\xc3\xa9");
  EXPECT_EQ(driver::Selection(*window_, TextField), std::make_pair(3, 3));
  // With an empty selection at the end, replacing appends.
  edit_->SetSelection(5, 5);
  edit_->ReplaceSelection("!");
  edit_->ReplaceSelection("?");
  EXPECT_EQ(edit_->GetText(),
            "\xc3\xa9"
            "a\xc3\xa9!?");

  // The selection survives a click elsewhere: typing afterwards replaces it.
  edit_->SetSelection(0, edit_->GetTextLength());
  edit_->SetFocus();
  driver::Click(*window_, RadioTwo);
  ASSERT_EQ(driver::FocusedControlId(*window_), RadioTwo);
  driver::Type(*window_, TextField, "new");
  EXPECT_EQ(edit_->GetText(), "new");

  // A replacement is cut to the limit, never inside a letter.
  Make(5);
  edit_->ReplaceSelection("ab\xc3\xa9\xc3\xa9");
  EXPECT_EQ(edit_->GetText(), "ab\xc3\xa9");
}

TEST_F(ControlsTest, ListOperations) {
  Make();
  // The list has the sort style: adding sorts in, inserting never does.
  EXPECT_EQ(list_->AddString("delta"), 0);
  EXPECT_EQ(list_->AddString("Bravo"), 0);
  EXPECT_EQ(list_->AddString("charlie"), 1);
  EXPECT_EQ(list_->InsertString("zulu", 0), 0);
  EXPECT_EQ(list_->InsertString("alpha", -1), 4);
  EXPECT_EQ(list_->InsertString("beyond", 9), platform::LB_ERR);
  EXPECT_EQ(driver::ListEntries(*window_, History),
            (std::vector<std::string>{"zulu", "Bravo", "charlie", "delta", "alpha"}));

  std::array<char, 4> small{};
  EXPECT_EQ(list_->GetSelIndex(), -1);
  EXPECT_EQ(list_->GetSelString(small), -1);
  EXPECT_EQ(list_->SetSelIndex(2), 2);
  EXPECT_EQ(list_->GetSelString(small), 3) << "cut to fit";
  EXPECT_EQ(std::string_view(small.data()), "cha");
  EXPECT_EQ(list_->GetString(7), "");
  EXPECT_EQ(list_->DeleteString(0), 4);
  EXPECT_EQ(list_->DeleteString(4), platform::LB_ERR);
  EXPECT_EQ(list_->GetCount(), 4);
}

TEST_F(ControlsTest, ComboBoxListAndEditField) {
  Make();
  combo_->SetText("typed");
  // Inserting leaves the edit field alone; selecting puts the entry there.
  combo_->InsertString("C:\\", 0);
  combo_->InsertString("D:\\DOCS", 0);
  EXPECT_EQ(combo_->GetText(), "typed");
  EXPECT_EQ(combo_->GetSelIndex(), -1);
  EXPECT_EQ(combo_->SetSelIndex(1), 1);
  EXPECT_EQ(combo_->GetText(), "C:\\");
  EXPECT_EQ(driver::ControlText(*window_, Combo), "C:\\");
  combo_->DeleteString(0);
  EXPECT_EQ(combo_->GetText(), "C:\\");
  EXPECT_EQ(combo_->GetCount(), 1);
  // Enter in the field neither adds the text to the list nor completes it.
  combo_->SetText("");
  driver::Type(*window_, Combo, "C");
  driver::PressKey(*window_, platform::Key::Enter);
  EXPECT_EQ(combo_->GetText(), "C");
  EXPECT_EQ(combo_->GetCount(), 1);
}

TEST_F(ControlsTest, AUserCannotEmptyAListOfOneSelection) {
  Make();
  for (const char* entry : {"alpha", "bravo"}) {
    list_->AddString(entry);
  }
  struct Row {
    const char* label;
    int clicked;
    driver::HeldKeys held;
    int selected;
  };
  const Row rows[] = {
      {"a click selects", 0, driver::HeldKeys::None, 0},
      {"Control with a click on the selected entry keeps it", 0, driver::HeldKeys::Control, 0},
      {"Control with a click on another entry selects that one", 1, driver::HeldKeys::Control, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    driver::ClickListEntry(*window_, History, row.clicked, row.held);
    driver::ProcessEvents();
    EXPECT_EQ(list_->GetSelIndex(), row.selected);
    EXPECT_EQ(driver::SelectedIndex(*window_, History), row.selected);
  }
}

TEST_F(ControlsTest, TypingInAComboBoxFieldLeavesNoEntryOfItsListSelected) {
  Make();
  for (const char* entry : {"C:\\", "D:\\DOCS", "E:\\"}) {
    combo_->InsertString(entry, -1);
  }
  EXPECT_EQ(combo_->SetSelIndex(1), 1);
  driver::Type(*window_, Combo, "X");
  EXPECT_EQ(combo_->GetSelIndex(), -1);
  EXPECT_NE(combo_->GetText().find('X'), std::string::npos) << combo_->GetText();
  // Choosing from the list again selects an entry and puts it in the field.
  driver::PressKey(*window_, platform::Key::Down);
  const int chosen = combo_->GetSelIndex();
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(combo_->GetText(), combo_->GetString(chosen));
  // The entry typed over, chosen again from the dropped list, is selected again.
  driver::Type(*window_, Combo, "Y");
  ASSERT_EQ(combo_->GetSelIndex(), -1);
  auto* peer = dynamic_cast<platform::QtWindowPeer*>(window_->Peer());
  ASSERT_NE(peer, nullptr);
  auto* combo = qobject_cast<QComboBox*>(peer->ControlWithId(Combo)->Widget());
  ASSERT_NE(combo, nullptr);
  combo->showPopup();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(combo->view(), &enter);
  driver::ProcessEvents();
  EXPECT_EQ(combo_->GetSelIndex(), chosen);
  EXPECT_EQ(combo_->GetText(), combo_->GetString(chosen));
  // So does the program.
  driver::Type(*window_, Combo, "Z");
  EXPECT_EQ(combo_->SetSelIndex(0), 0);
  EXPECT_EQ(combo_->GetSelIndex(), 0);
  EXPECT_EQ(combo_->GetText(), "C:\\");
}

TEST_F(ControlsTest, ADroppedListKeepsTheTemplatesHeightWhateverItsEntries) {
  Make();
  combo_->InsertString("C:\\", -1);
  combo_->InsertString("D:\\", -1);
  auto* peer = dynamic_cast<platform::QtWindowPeer*>(window_->Peer());
  ASSERT_NE(peer, nullptr);
  auto* combo = qobject_cast<QComboBox*>(peer->ControlWithId(Combo)->Widget());
  ASSERT_NE(combo, nullptr);
  // The template's height (40 units) is the box's with its list dropped.
  const int dropped = platform::DialogUnitsToPixels(40);
  combo->showPopup();
  driver::ProcessEvents();
  QWidget* popup = combo->view()->window();
  ASSERT_NE(popup, combo->window());
  EXPECT_EQ(popup->height(), dropped - combo->height());
  combo->hidePopup();
}

TEST_F(ControlsTest, CheckStatesFollowClicksAndTheProgram) {
  Make();
  // Setting one radio button leaves the others as they are.
  one_->SetCheck(platform::BF_CHECKED);
  two_->SetCheck(platform::BF_CHECKED);
  EXPECT_EQ(one_->GetCheck(), 1);
  EXPECT_EQ(two_->GetCheck(), 1);
  // A click on an automatic radio button unchecks the rest of its group.
  driver::Click(*window_, RadioOne);
  EXPECT_EQ(one_->GetCheck(), 1);
  EXPECT_EQ(two_->GetCheck(), 0);
  EXPECT_FALSE(driver::IsChecked(*window_, RadioTwo));
  // Clicking the checked one again keeps it checked.
  driver::Click(*window_, RadioOne);
  EXPECT_EQ(one_->GetCheck(), 1);

  // Program-created check boxes are automatic: a click or Space toggles them.
  auto* window = new TestWindow(nullptr, "MAIN", log_, "TestMain");
  auto* box = new platform::CheckBox(window, 301, "TXT", 25, 78, 70, 25);
  ASSERT_EQ(application_->MakeWindow(window), window);
  driver::Click(*window, 301);
  EXPECT_EQ(box->GetCheck(), 1);
  driver::PressKey(*window, platform::Key::Space);
  EXPECT_EQ(box->GetCheck(), 0);
  EXPECT_EQ(driver::ControlText(*window, 301), "TXT");
  window->Destroy();
}

// An edit control type that answers WM_SETFOCUS and WM_SETCURSOR with nothing.
class QuietEdit : public platform::Edit {
 public:
  QuietEdit(platform::WindowObject* parent, int id, int length)
      : platform::Edit(parent, id, length) {
    BindMessageResponse(platform::WM_SETFOCUS, &QuietEdit::Ignore);
    BindMessageResponse(platform::WM_SETCURSOR, &QuietEdit::Ignore);
  }
  void Ignore(Message&) { ++calls; }
  int calls = 0;
};

TEST_F(ControlsTest, BoundFocusAndCursorResponsesReplaceTheStandardProcessing) {
  struct Case {
    const char* label;
    bool isQuiet;
  };
  for (const Case& c : {Case{"standard edit", false}, Case{"quiet edit", true}}) {
    SCOPED_TRACE(c.label);
    auto* window = new TestWindow(nullptr, "MAIN", log_, "TestMain");
    platform::Edit* edit = c.isQuiet ? new QuietEdit(window, TextField, 256)
                                     : new platform::Edit(window, TextField, 256);
    application_->SetMainWindow(window);
    ASSERT_EQ(application_->MakeWindow(window), window);
    edit->SetText("some text");
    edit->SetSelection(0, 9);
    edit->SetFocus();
    driver::ProcessEvents();
    ASSERT_EQ(driver::FocusedControlId(*window), TextField);
    EXPECT_EQ(driver::ShowsHighlight(*window, TextField), !c.isQuiet);
    EXPECT_EQ(driver::PointerShape(*window, TextField),
              c.isQuiet ? platform::Cursor::Arrow : platform::Cursor::IBeam);
    if (c.isQuiet) {
      EXPECT_GE(static_cast<QuietEdit*>(edit)->calls, 1);
    }
    window->Destroy();
    driver::ProcessEvents();
  }
}

}  // namespace
}  // namespace window_test
