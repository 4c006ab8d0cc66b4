// What an X11 desktop reads off the program's windows: the class names the
// desktop file (org.seekpad.Seekpad), so the shell finds the menu entry and
// its icon; owned windows (results windows, message boxes) stay off the task
// bar, also once minimising the main window has hidden and shown them again.

#include "platform/core/window/desktop_identity.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <string>

#include "app/control_ids.h"
#include "tests/support/qt_widgets.h"
#include "tests/support/search_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_rerun.h"

namespace {

namespace driver = platform::test_driver;
using search_session::Mode;
using search_session::SearchSession;

constexpr const char* Marker = "SEEKPAD_DESKTOP_IDENTITY_CHILD";

std::string Property(unsigned long window, const std::string& name) {
  return RunCommand("xprop -id " + std::to_string(window) + " " + name + " 2>/dev/null").output;
}

bool SkipsTaskbar(unsigned long window) {
  return Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
}

TEST(DesktopIdentity, TheProgramsClassIsItsDesktopFileName) {
  if (!HaveCommand("Xvfb") || !HaveCommand("xdotool") || !HaveCommand("xprop")) {
    GTEST_SKIP() << "Xvfb, xdotool or xprop is missing (scripts/setup.sh installs them)";
  }
  TempDir home("seekpad-identity");
  const std::string script = "env -u SEEKPAD_DRIVES QT_QPA_PLATFORM=xcb HOME='" + home.Path() +
                             "' SEEKPAD_WINDIR='" + home.Path() +
                             "' '" SEEKPAD_BINARY
                             "' >/dev/null 2>&1 & pid=$!\n"
                             "id=$(timeout 20 xdotool search --sync --onlyvisible --name "
                             "'^Seekpad$' | head -n 1)\n"
                             "[ -n \"$id\" ] && xprop -id \"$id\" WM_CLASS\n"
                             "kill $pid; wait $pid\n";
  const std::string output = RunUnderXvfb(script).output;
  EXPECT_NE(output.find("WM_CLASS(STRING) = \"org.seekpad.Seekpad\", \"org.seekpad.Seekpad\""),
            std::string::npos)
      << output;
}

TEST(DesktopIdentity, OwnedWindowsStayOffTheTaskBar) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunThisTestAgainOnXvfb(Marker, Xvfb::WindowManager::Openbox,
                                  {"xdotool", "xprop", "xwininfo"});
  }
  platform::SetDesktopFileName("org.seekpad.Seekpad");
  SearchSession session;
  session.tree.Write("one.txt", "x");
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  session.Tick("TXT");
  platform::WindowObject* results = session.Find("ONE", "D:\\", Mode::Names).results;
  ASSERT_NE(results, nullptr);
  const unsigned long main = driver::NativeWindowId(*window);
  const unsigned long owned = driver::NativeWindowId(*results);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main) && IsViewable(owned); }));
  EXPECT_TRUE(SkipsTaskbar(owned)) << Property(owned, "_NET_WM_STATE");
  EXPECT_FALSE(SkipsTaskbar(main)) << Property(main, "_NET_WM_STATE");
  EXPECT_NE(Property(owned, "WM_CLASS").find("\"org.seekpad.Seekpad\""), std::string::npos);

  // Minimising hides the owned window (the manager forgets its state), and
  // restoring shows it again: still off the task bar.
  RunCommand("xdotool windowminimize " + std::to_string(main));
  ASSERT_TRUE(WaitFor([&] { return !IsViewable(main) && !IsViewable(owned); }));
  RunCommand("xdotool windowactivate " + std::to_string(main));
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main) && IsViewable(owned); }));
  EXPECT_TRUE(SkipsTaskbar(owned)) << Property(owned, "_NET_WM_STATE");

  // A message box: off the task bar from its first mapping (the property is
  // written before the window is mapped; the box is answered right after).
  bool checked = false;
  driver::Post([&] {
    QMessageBox* box = ShownMessageBox();
    if (box == nullptr) {
      return;
    }
    checked = true;
    const unsigned long id = static_cast<unsigned long>(box->winId());
    EXPECT_TRUE(SkipsTaskbar(id)) << Property(id, "_NET_WM_STATE");
  });
  window->DirectoryCombo->SetText("C:\\NO SUCH DIRECTORY");
  driver::Click(*window, FindButtonId);
  driver::ProcessEvents();
  EXPECT_TRUE(checked) << "no message box showed";
}

}  // namespace
