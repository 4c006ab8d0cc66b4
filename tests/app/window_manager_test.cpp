// The program's windows under a real window manager (openbox on Xvfb), as
// users run it: results windows, dialogs and message boxes are owned by the
// main window from their first mapping and stay in front of it whatever is
// clicked; no frame offers sizing or maximising. Each test runs itself again
// in a process of its own on a display of its own.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/control_ids.h"
#include "tests/support/qt_widgets.h"
#include "tests/support/search_session.h"
#include "tests/support/xvfb_rerun.h"

namespace {

namespace driver = platform::test_driver;
using search_session::Mode;
using search_session::SearchSession;

std::string Hex(unsigned long id) {
  std::ostringstream text;
  text << "0x" << std::hex << id;
  return text.str();
}

std::string Shell(const std::string& command) { return RunCommand(command).output; }

// An X property of a window (or of the root window), as xprop prints it.
std::string Property(unsigned long window, const std::string& name) {
  const std::string target = window == 0 ? "-root" : "-id " + Hex(window);
  return Shell("xprop " + target + " " + name + " 2>/dev/null");
}

// The window ids that a property of type WINDOW lists, in its order.
std::vector<unsigned long> WindowList(unsigned long window, const std::string& name) {
  std::vector<unsigned long> ids;
  const std::string text = Property(window, name);
  for (auto at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
    ids.push_back(std::stoul(text.substr(at), nullptr, 16));
  }
  return ids;
}

// Whether every one of `windows` lies above `below` in the manager's stacking order.
bool AllAbove(const std::vector<unsigned long>& windows, unsigned long below) {
  const std::vector<unsigned long> stacking = WindowList(0, "_NET_CLIENT_LIST_STACKING");
  const auto belowAt = std::find(stacking.begin(), stacking.end(), below);
  if (belowAt == stacking.end()) {
    return false;
  }
  return std::all_of(windows.begin(), windows.end(), [&](unsigned long window) {
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    return at != stacking.end() && at > belowAt;
  });
}

// What a window's frame offers that a window of a fixed size must not, and
// what every window of the program has a system menu for (moving, closing):
// the manager's allowed actions, and the Motif functions and decorations the
// window asked for.
void ExpectNoSizingOrMaximising(unsigned long window, bool hasMinimizeBox) {
  SCOPED_TRACE(Hex(window));
  const std::string actions = Property(window, "_NET_WM_ALLOWED_ACTIONS");
  ASSERT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  for (const char* action :
       {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
    EXPECT_EQ(actions.find(action), std::string::npos) << actions;
  }
  // flags, functions, decorations: the move (4) and close (32) functions and
  // the window menu (16); no resize (2) or maximise (16) function, no resize
  // handles (4) or maximise button (64); a minimise button (32) and function
  // (8) only with WS_MINIMIZEBOX.
  const std::string motif = Property(window, "_MOTIF_WM_HINTS");
  const auto equals = motif.find('=');
  ASSERT_NE(equals, std::string::npos) << motif;
  std::vector<unsigned long> hints;
  std::istringstream values(motif.substr(equals + 1));
  for (std::string value; std::getline(values, value, ',');) {
    hints.push_back(std::stoul(value, nullptr, 16));
  }
  ASSERT_GE(hints.size(), 3u) << motif;
  EXPECT_EQ(hints[0] & 3, 3u) << motif;
  EXPECT_EQ(hints[1] & (4 | 32), 4u | 32u) << motif;
  EXPECT_EQ(hints[2] & 16, 16u) << motif;
  EXPECT_EQ(hints[1] & (1 | 2 | 16), 0u) << motif;
  EXPECT_EQ(hints[2] & (1 | 4 | 64), 0u) << motif;
  EXPECT_EQ((hints[1] & 8) != 0, hasMinimizeBox) << motif;
  EXPECT_EQ((hints[2] & 32) != 0, hasMinimizeBox) << motif;
}

void ExpectOwnedBy(unsigned long window, unsigned long owner) {
  EXPECT_EQ(WindowList(window, "WM_TRANSIENT_FOR"), std::vector<unsigned long>{owner})
      << Property(window, "WM_TRANSIENT_FOR");
}

// The run again under openbox, in a process of its own.
constexpr const char* Marker = "SEEKPAD_WINDOW_MANAGER_CHILD";

void RunAgainUnderOpenbox() {
  RunThisTestAgainOnXvfb(Marker, Xvfb::WindowManager::Openbox, {"xprop", "xdotool", "xwininfo"});
}

// A program with two results windows open, each found by a search of its own.
struct TwoSearches {
  TwoSearches() {
    session.tree.Write("one.txt", "x");
    session.tree.Write("two.txt", "x");
    window = session.Start();
    if (window == nullptr) {
      return;
    }
    session.Tick("TXT");
    older = session.Find("O", "D:\\", Mode::Names).results;
    newer = session.Find("TWO", "D:\\", Mode::Names).results;
  }

  SearchSession session;
  MainWindow* window = nullptr;
  platform::WindowObject* older = nullptr;
  platform::WindowObject* newer = nullptr;
};

TEST(WindowManager, ResultsWindowsStayInFrontOfTheMainWindowAndNoFrameSizes) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunAgainUnderOpenbox();
  }
  TwoSearches program;
  ASSERT_NE(program.window, nullptr);
  ASSERT_NE(program.older, nullptr);
  ASSERT_NE(program.newer, nullptr);
  const unsigned long main = driver::NativeWindowId(*program.window);
  const std::vector<unsigned long> results = {driver::NativeWindowId(*program.older),
                                              driver::NativeWindowId(*program.newer)};
  ASSERT_TRUE(WaitFor(
      [&] { return IsViewable(main) && IsViewable(results[0]) && IsViewable(results[1]); }));
  for (unsigned long window : results) {
    ExpectOwnedBy(window, main);
  }

  // A click on the main window, away from its controls and from the results
  // windows, raises it and activates it; its results windows stay above it.
  // A window may show a moment before the manager lets it take a click: the
  // click is repeated until the main window is active.
  bool isActive = false;
  for (int attempt = 0; attempt < 10 && !isActive; ++attempt) {
    Shell("xdotool mousemove --window " + std::to_string(main) + " 3 3 click 1");
    isActive = WaitFor(
        [&] { return WindowList(0, "_NET_ACTIVE_WINDOW") == std::vector<unsigned long>{main}; },
        std::chrono::seconds(2));
  }
  ASSERT_TRUE(isActive) << Property(0, "_NET_ACTIVE_WINDOW") << " main " << Hex(main);
  EXPECT_TRUE(WaitFor([&] { return AllAbove(results, main); }))
      << Property(0, "_NET_CLIENT_LIST_STACKING");

  ExpectNoSizingOrMaximising(main, true);
  for (unsigned long window : results) {
    ExpectNoSizingOrMaximising(window, false);
  }

  // Minimising the main window takes its results windows away; restoring it
  // brings them back, still in front of it.
  Shell("xdotool windowminimize " + std::to_string(main));
  EXPECT_TRUE(WaitFor(
      [&] { return !IsViewable(main) && !IsViewable(results[0]) && !IsViewable(results[1]); }));
  Shell("xdotool windowactivate " + std::to_string(main));
  EXPECT_TRUE(WaitFor([&] {
    return IsViewable(main) && IsViewable(results[0]) && IsViewable(results[1]) &&
           AllAbove(results, main);
  })) << Property(0, "_NET_CLIENT_LIST_STACKING");
}

TEST(WindowManager, DialogsAndMessageBoxesAreOwnedByTheMainWindowFromTheirFirstMapping) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunAgainUnderOpenbox();
  }
  // Message boxes are not answered here: each stays until the test closes it.
  ProgramFixture program;
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  const unsigned long main = driver::NativeWindowId(*window);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main); }));

  struct Row {
    const char* label;
    int openerId;
    int okId;
  };
  for (const Row& row :
       {Row{"Options", OptionsButtonId, OptionsOkId}, Row{"About", AboutButtonId, AboutOkId}}) {
    SCOPED_TRACE(row.label);
    bool ran = false;
    driver::WhenModal([&](platform::WindowObject& dialog) {
      ran = true;
      const unsigned long id = driver::NativeWindowId(dialog);
      EXPECT_TRUE(WaitFor([&] { return IsViewable(id); }));
      ExpectOwnedBy(id, main);
      ExpectNoSizingOrMaximising(id, false);
      driver::Click(dialog, row.okId);
    });
    driver::Click(*window, row.openerId);
    driver::ProcessEvents();
    EXPECT_TRUE(ran);
  }

  // The message box of an invalid directory: owned by the main window as
  // soon as it shows. The check runs from inside the box's own loop, where
  // the first turn of the loop brings it.
  bool checked = false;
  driver::Post([&] {
    QMessageBox* box = ShownMessageBox();
    if (box == nullptr) {
      return;
    }
    checked = true;
    const unsigned long id = static_cast<unsigned long>(box->winId());
    EXPECT_TRUE(WaitFor([&] { return IsViewable(id); }));
    ExpectOwnedBy(id, main);
    box->button(QMessageBox::Ok)->click();
  });
  window->DirectoryCombo->SetText("C:\\NO SUCH DIRECTORY");
  driver::Click(*window, FindButtonId);
  driver::ProcessEvents();
  EXPECT_TRUE(checked) << "no message box showed";
  EXPECT_TRUE(IsViewable(main));
}

// Clicks a control of the main window with the real pointer, as a user
// does, near its top (a drop-down box's template height holds its list).
void ClickControlOnScreen(unsigned long window, int controlId) {
  const std::optional<platform::PixelRect> rect = TemplateControlRect("MAIN", controlId);
  ASSERT_TRUE(rect.has_value());
  Shell("xdotool mousemove --window " + std::to_string(window) + " " +
        std::to_string(rect->x + rect->width / 2) + " " +
        std::to_string(rect->y + std::min(rect->height / 2, 8)) + " click 1");
}

TEST(WindowManager, AClickOnTheBlockedMainWindowNeitherRunsNorMovesItsFocus) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunAgainUnderOpenbox();
  }
  ProgramFixture program;
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  const unsigned long main = driver::NativeWindowId(*window);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main); }));

  bool ran = false;
  // The button that opened the dialog has the focus, as a clicked button does.
  int focused = 0;
  driver::WhenModal([&](platform::WindowObject& dialog) {
    ran = true;
    focused = driver::FocusedControlId(*window);
    EXPECT_NE(focused, 0);
    ASSERT_TRUE(WaitFor([&] { return IsViewable(driver::NativeWindowId(dialog)); }));
    // Cancel would save and end the program; Find would search.
    for (int id : {CancelButtonId, FindButtonId}) {
      ClickControlOnScreen(main, id);
      // The click is processed (or dropped) meanwhile.
      WaitFor([] { return false; }, std::chrono::milliseconds(300));
      EXPECT_EQ(driver::FocusedControlId(*window), focused) << "a click moved the focus";
    }
    EXPECT_EQ(program.Main(), window);
    driver::Click(dialog, OptionsOkId);
  });
  driver::Click(*window, OptionsButtonId);
  driver::ProcessEvents();
  ASSERT_TRUE(ran);
  EXPECT_EQ(driver::FocusedControlId(*window), focused);
  EXPECT_FALSE(program.ReadSettingsOnDisk().has_value()) << "Cancel ran";
  // Once the dialog has ended, the same pointer reaches the window.
  ClickControlOnScreen(main, DirectoryComboId);
  EXPECT_TRUE(WaitFor([&] { return driver::FocusedControlId(*window) == DirectoryComboId; }));
}

TEST(WindowManager, AMinimisedMessageBoxComesBackAndItsOwnerIsNotLeftHidden) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunAgainUnderOpenbox();
  }
  ProgramFixture program;
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  const unsigned long main = driver::NativeWindowId(*window);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main); }));
  bool checked = false;
  driver::Post([&] {
    QMessageBox* box = ShownMessageBox();
    if (box == nullptr) {
      return;
    }
    checked = true;
    const unsigned long id = static_cast<unsigned long>(box->winId());
    EXPECT_TRUE(WaitFor([&] { return IsViewable(id); }));
    // Openbox offers a minimise button on the box, and takes its owner along.
    // The user's click comes once the box has settled on the screen.
    WaitFor([] { return false; }, std::chrono::milliseconds(500));
    bool wasMinimized = false;
    QObject::connect(box->windowHandle(), &QWindow::windowStateChanged, box,
                     [&wasMinimized](Qt::WindowState state) {
                       wasMinimized = wasMinimized || state == Qt::WindowMinimized;
                     });
    Shell("xdotool windowminimize " + std::to_string(id));
    EXPECT_TRUE(WaitFor([&] { return wasMinimized; })) << "the box was never minimised";
    EXPECT_TRUE(WaitFor([&] { return IsViewable(id) && IsViewable(main) && !box->isMinimized(); }))
        << "box " << IsViewable(id) << " main " << IsViewable(main);
    box->button(QMessageBox::Ok)->click();
  });
  window->DirectoryCombo->SetText("C:\\NO SUCH DIRECTORY");
  driver::Click(*window, FindButtonId);
  driver::ProcessEvents();
  ASSERT_TRUE(checked) << "no message box showed";
  EXPECT_TRUE(IsViewable(main));
}

TEST(WindowManager, AMinimisedResultsWindowComesBackWithTheMainWindowWhichStaysActive) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunAgainUnderOpenbox();
  }
  TwoSearches program;
  ASSERT_NE(program.window, nullptr);
  ASSERT_NE(program.older, nullptr);
  ASSERT_NE(program.newer, nullptr);
  const unsigned long main = driver::NativeWindowId(*program.window);
  const std::vector<unsigned long> results = {driver::NativeWindowId(*program.older),
                                              driver::NativeWindowId(*program.newer)};
  auto allShown = [&] {
    return IsViewable(main) && IsViewable(results[0]) && IsViewable(results[1]) &&
           !program.older->IsMinimized() && !program.newer->IsMinimized();
  };
  ASSERT_TRUE(WaitFor(allShown));
  struct Row {
    const char* label;
    platform::WindowObject* minimised;
  };
  // Openbox offers a minimise button on a results window too, and minimises
  // the main window with it.
  for (const Row& row :
       {Row{"a results window", program.newer}, Row{"the main window", program.window}}) {
    SCOPED_TRACE(row.label);
    // It may come back at once: its minimising is seen as it happens.
    bool wasMinimized = false;
    QWindow* handle = WidgetOf(*row.minimised)->windowHandle();
    const QMetaObject::Connection seen = QObject::connect(
        handle, &QWindow::windowStateChanged, [&wasMinimized](Qt::WindowState state) {
          wasMinimized = wasMinimized || state == Qt::WindowMinimized;
        });
    Shell("xdotool windowminimize " + std::to_string(driver::NativeWindowId(*row.minimised)));
    EXPECT_TRUE(WaitFor([&] { return wasMinimized; }));
    QObject::disconnect(seen);
    Shell("xdotool windowactivate " + std::to_string(main));
    EXPECT_TRUE(WaitFor(allShown)) << "main " << IsViewable(main) << " results "
                                   << IsViewable(results[0]) << IsViewable(results[1]);
    // The results windows came back without taking the activation: the main
    // window stays the active one once everything has settled.
    WaitFor([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(WindowList(0, "_NET_ACTIVE_WINDOW"), std::vector<unsigned long>{main})
        << Property(0, "_NET_ACTIVE_WINDOW") << " main " << Hex(main);
    EXPECT_TRUE(AllAbove(results, main)) << Property(0, "_NET_CLIENT_LIST_STACKING");
  }
}

TEST(WindowManager, AMainWindowMinimisedAsItsNewResultsWindowShowsStaysMinimised) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunAgainUnderOpenbox();
  }
  SearchSession session;
  session.tree.Write("one.txt", "x");
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  session.Tick("TXT");
  const unsigned long main = driver::NativeWindowId(*window);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main); }));
  window->SearchTextEdit->SetText("ONE");
  window->DirectoryCombo->SetText("D:\\");
  driver::Click(*window, FileNameRadioId);
  const std::vector<platform::WindowObject*> before = driver::TopLevelWindows();
  driver::Click(*window, FindButtonId);
  platform::WindowObject* results = nullptr;
  for (platform::WindowObject* shown : driver::TopLevelWindows()) {
    if (std::find(before.begin(), before.end(), shown) == before.end()) {
      results = shown;
    }
  }
  ASSERT_NE(results, nullptr);
  const unsigned long owned = driver::NativeWindowId(*results);
  // The user minimises the main window as soon as the results window is on
  // the screen, before the program has seen it mapped (it processes nothing
  // meanwhile); openbox minimises the results window with it.
  Shell("for i in $(seq 400); do xwininfo -id " + Hex(owned) +
        " | grep -q IsViewable && break; sleep 0.05; done; xdotool windowminimize " + Hex(main) +
        "; for i in $(seq 400); do xwininfo -id " + Hex(main) +
        " | grep -q IsViewable || break; sleep 0.05; done");
  ASSERT_FALSE(IsViewable(main));
  // Nothing the program asked for before brings either back.
  EXPECT_TRUE(WaitFor([&] { return window->IsMinimized(); }, std::chrono::seconds(5)));
  WaitFor([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_FALSE(IsViewable(main));
  EXPECT_FALSE(IsViewable(owned));

  // Restoring brings both back, the main window the active one: the results
  // window's activation went with the minimising.
  Shell("xdotool windowactivate " + Hex(main));
  EXPECT_TRUE(WaitFor([&] { return IsViewable(main) && IsViewable(owned); }))
      << "main " << IsViewable(main) << " results " << IsViewable(owned);
  WaitFor([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(WindowList(0, "_NET_ACTIVE_WINDOW"), std::vector<unsigned long>{main})
      << Property(0, "_NET_ACTIVE_WINDOW") << " main " << Hex(main);
}

// Where a window's client area stands on the screen, as xwininfo reports it.
std::pair<int, int> ClientPosition(unsigned long window) {
  const std::string info = Shell("xwininfo -id " + Hex(window));
  auto read = [&info](const std::string& label) {
    const auto at = info.find(label);
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + label.size()));
  };
  return {read("Absolute upper-left X:"), read("Absolute upper-left Y:")};
}

TEST(WindowManager, TheTemplatePlacesTheClientAreaAndTheFrameGrowsAroundIt) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunAgainUnderOpenbox();
  }
  ProgramFixture program;
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  const unsigned long main = driver::NativeWindowId(*window);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main); }));
  const platform::DialogTemplate* dialog = platform::ProgramResources()->FindDialog("MAIN");
  ASSERT_NE(dialog, nullptr);
  const std::pair<int, int> expected = {platform::DialogUnitsToPixels(dialog->x),
                                        platform::DialogUnitsToPixels(dialog->y)};
  EXPECT_TRUE(WaitFor([&] { return ClientPosition(main) == expected; }))
      << ClientPosition(main).first << "," << ClientPosition(main).second;
}

// Without a window manager nothing but the program gives a window the
// keyboard: the box must take it, or Enter could not answer it.
constexpr const char* BareMarker = "SEEKPAD_BARE_X_CHILD";

TEST(BareXServer, AMessageBoxTakesTheKeyboardSoEnterAnswersIt) {
  if (!IsRunAgainOnXvfb(BareMarker)) {
    return RunThisTestAgainOnXvfb(BareMarker, Xvfb::WindowManager::None, {"xdotool", "xwininfo"});
  }
  ProgramFixture program;
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  const unsigned long main = driver::NativeWindowId(*window);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main); }));
  bool answered = false;
  driver::Post([&] {
    QPointer<QMessageBox> box = ShownMessageBox();
    if (box == nullptr) {
      return;
    }
    const unsigned long id = static_cast<unsigned long>(box->winId());
    EXPECT_TRUE(WaitFor([&] { return IsViewable(id); }));
    EXPECT_TRUE(WaitFor([&] { return box->isActiveWindow(); })) << "the box is not active";
    // The key goes wherever the X server's focus is.
    Shell("xdotool key Return");
    answered = WaitFor([&] { return box == nullptr || !box->isVisible(); });
    if (!answered && box != nullptr) {
      box->button(QMessageBox::Ok)->click();
    }
  });
  window->DirectoryCombo->SetText("C:\\NO SUCH DIRECTORY");
  driver::Click(*window, FindButtonId);
  driver::ProcessEvents();
  EXPECT_TRUE(answered) << "Enter did not answer the box";
  EXPECT_FALSE(driver::IsBlockedByModal(*window));
}

}  // namespace
