// A long search under a real window manager (openbox on Xvfb): the window
// manager's pings are answered while the scan runs, and nothing the desktop
// or the user sends meanwhile (a close, a click on "Find") reaches the
// program before the scan has ended. The scan is made slow by a pulse that
// sleeps at every step before it hands over to the window system's own.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "app/control_ids.h"
#include "platform/core/disk/scan_pulse.h"
#include "tests/support/program_fixture.h"
#include "tests/support/qt_widgets.h"
#include "tests/support/search_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/weston.h"
#include "tests/support/xvfb_rerun.h"

namespace {

namespace driver = platform::test_driver;
using search_session::Mode;
using search_session::SearchSession;

constexpr const char* Marker = "SEEKPAD_ALIVE_DURING_SCAN_CHILD";

// What the slow pulse saw.
struct ScanWatch {
  platform::ScanPulseHandler windowSystemPulse = nullptr;
  platform::WindowObject* mainWindow = nullptr;
  std::atomic<bool> isScanning = false;
  std::atomic<bool> hasEnded = false;
  // Pulses during which the program did something: a beep (a second scan's
  // hits) or the main window gone (its close response).
  int pulsesWithProgramWork = 0;
  int pulses = 0;
};
ScanWatch* watch = nullptr;

void SlowPulse() {
  watch->isScanning = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const int beeps = driver::BeepCount();
  watch->windowSystemPulse();
  ++watch->pulses;
  const auto windows = driver::TopLevelWindows();
  const bool mainShown =
      std::find(windows.begin(), windows.end(), watch->mainWindow) != windows.end();
  if (driver::BeepCount() != beeps || !mainShown) {
    ++watch->pulsesWithProgramWork;
  }
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Sends a WM_PROTOCOLS message of `protocol` to a window, as a window manager does.
void SendProtocol(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t protocol,
                  std::uint32_t timestamp) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom(connection, "WM_PROTOCOLS");
  message.data.data32[0] = protocol;
  message.data.data32[1] = timestamp;
  message.data.data32[2] = window;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
}

// What the desktop's side saw while the scan ran: whether the ping came back
// during the scan.
struct DesktopSide {
  bool pingAnswered = false;
  bool answeredWhileScanning = false;
  std::string error;
};

// Waits for the scan to start, pings the main window, clicks "Find" and asks
// the window to close, then waits up to ten seconds for the ping's answer
// on the root window.
DesktopSide PingDuringScan(xcb_window_t window, int findX, int findY) {
  DesktopSide side;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    side.error = "no connection";
    xcb_disconnect(connection);
    return side;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!watch->isScanning && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The program's answer is sent to the root window with the ping's timestamp.
  constexpr std::uint32_t Timestamp = 0x5eec;
  const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");
  RunCommand("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(findX) +
             " " + std::to_string(findY) + " click 1");
  SendProtocol(connection, window, Atom(connection, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME);
  SendProtocol(connection, window, ping, Timestamp);
  const auto answerDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!side.pingAnswered && std::chrono::steady_clock::now() < answerDeadline) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection);
    if (event == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
      if (message->window == root && message->data.data32[0] == ping &&
          message->data.data32[1] == Timestamp) {
        side.pingAnswered = true;
        side.answeredWhileScanning = !watch->hasEnded;
      }
    }
    std::free(event);
  }
  xcb_disconnect(connection);
  return side;
}

TEST(AliveDuringScan, PingsAreAnsweredAndNothingReachesTheProgramUntilTheScanEnds) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunThisTestAgainOnXvfb(Marker, Xvfb::WindowManager::Openbox, {"xdotool", "xwininfo"});
  }
  SearchSession session;
  // 200 files at 25 milliseconds a step: a scan of about five seconds.
  for (int i = 0; i < 200; ++i) {
    session.tree.Write("f" + std::to_string(i) + ".txt", "x");
  }
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  session.Tick("TXT");
  const unsigned long main = driver::NativeWindowId(*window);
  ASSERT_TRUE(WaitFor([&] { return IsViewable(main); }));
  const std::optional<platform::PixelRect> find = TemplateControlRect("MAIN", FindButtonId);
  ASSERT_TRUE(find.has_value());

  ScanWatch seen;
  watch = &seen;
  seen.windowSystemPulse = platform::CurrentScanPulse();
  seen.mainWindow = window;
  ASSERT_NE(seen.windowSystemPulse, nullptr);
  platform::SetScanPulse(&SlowPulse, std::chrono::nanoseconds(0));

  DesktopSide side;
  std::thread desktop([&] {
    side = PingDuringScan(static_cast<xcb_window_t>(main), find->x + find->width / 2,
                          find->y + find->height / 2);
  });
  window->SearchTextEdit->SetText("F");
  window->DirectoryCombo->SetText("D:\\");
  driver::Click(*window, FileNameRadioId);
  // A timer due during the scan waits for the loop, as the click does.
  bool timerFired = false;
  bool timerFiredDuringScan = false;
  QTimer::singleShot(1, qApp, [&] {
    timerFired = true;
    timerFiredDuringScan = !seen.hasEnded;
  });
  const int beepsBefore = driver::BeepCount();
  driver::Click(*window, FindButtonId);
  seen.hasEnded = true;
  const int scanBeeps = driver::BeepCount() - beepsBefore;
  desktop.join();
  platform::SetScanPulse(seen.windowSystemPulse);

  ASSERT_TRUE(side.error.empty()) << side.error;
  EXPECT_GT(seen.pulses, 100);
  EXPECT_TRUE(side.pingAnswered);
  EXPECT_TRUE(side.answeredWhileScanning);
  EXPECT_EQ(seen.pulsesWithProgramWork, 0);
  EXPECT_EQ(scanBeeps, 200) << "one scan, one beep a hit";
  EXPECT_FALSE(timerFiredDuringScan);
  // The close was kept, not lost: once the loop runs, it ends the program.
  EXPECT_TRUE(WaitFor([&] { return !SearchSession::IsShown(window); }, std::chrono::seconds(30)));
  EXPECT_TRUE(timerFired);
}

// A close the compositor asks for during the scan (on Wayland it is no
// input, and Qt delivers it at once) waits for the loop too.
void ExpectACloseDuringTheScanToWaitForTheLoop() {
  SearchSession session;
  for (int i = 0; i < 40; ++i) {
    session.tree.Write("f" + std::to_string(i) + ".txt", "x");
  }
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  session.Tick("TXT");
  QWidget* widget = WidgetOf(*window);
  ASSERT_NE(widget, nullptr);
  ASSERT_NE(widget->windowHandle(), nullptr);

  ScanWatch seen;
  watch = &seen;
  seen.windowSystemPulse = platform::CurrentScanPulse();
  seen.mainWindow = window;
  platform::SetScanPulse(&SlowPulse, std::chrono::nanoseconds(0));
  // Queued now, delivered by the first pulse of the scan, as the window
  // system's close would be.
  QCoreApplication::postEvent(widget->windowHandle(), new QCloseEvent);
  window->SearchTextEdit->SetText("F");
  window->DirectoryCombo->SetText("D:\\");
  driver::Click(*window, FileNameRadioId);
  driver::Click(*window, FindButtonId);
  seen.hasEnded = true;
  platform::SetScanPulse(seen.windowSystemPulse);

  EXPECT_GT(seen.pulses, 10);
  EXPECT_EQ(seen.pulsesWithProgramWork, 0);
  EXPECT_TRUE(SearchSession::IsShown(window));
  EXPECT_TRUE(WaitFor([&] { return !SearchSession::IsShown(window); }));
}

TEST(AliveDuringScan, ACloseAskedForDuringTheScanWaitsForTheLoop) {
  ExpectACloseDuringTheScanToWaitForTheLoop();
}

// The same natively on weston, through Qt's Wayland plugin and its own
// event dispatch.
TEST(AliveDuringScan, OnWestonACloseAskedForDuringTheScanWaitsForTheLoop) {
  constexpr const char* WestonMarker = "SEEKPAD_ALIVE_ON_WESTON_CHILD";
  if (getenv(WestonMarker) != nullptr) {
    return ExpectACloseDuringTheScanToWaitForTheLoop();
  }
  if (!HaveCommand("weston")) {
    GTEST_SKIP() << "weston is missing (scripts/setup.sh installs it)";
  }
  const Weston weston;
  ASSERT_TRUE(weston.IsRunning()) << weston.Error();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const CommandOutcome run =
      weston.Run("env QT_QPA_PLATFORM=wayland " + std::string(WestonMarker) +
                 "=1 timeout 120 /proc/" + std::to_string(getpid()) +
                 "/exe --gtest_filter=" + test->test_suite_name() + "." + test->name());
  EXPECT_TRUE(run.Succeeded()) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
}

// Natively on weston, which pings a client when its window is clicked:
// weston runs in a window of an Xvfb, whose pointer is its seat, and its
// protocol dump shows the ping and the program's answer.
TEST(AliveDuringScan, OnWestonAClickDuringTheScanGetsItsPingAnswered) {
  constexpr const char* WestonMarker = "SEEKPAD_PING_ON_WESTON_CHILD";
  if (getenv(WestonMarker) == nullptr) {
    for (const char* command : {"Xvfb", "weston", "weston-debug", "xdotool"}) {
      if (!HaveCommand(command)) {
        GTEST_SKIP() << command << " is missing (scripts/setup.sh installs it)";
      }
    }
    const Xvfb server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const Weston weston(Weston::Xwayland::No, server.Display());
    ASSERT_TRUE(weston.IsRunning()) << weston.Error();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const CommandOutcome run =
        weston.Run("env QT_QPA_PLATFORM=wayland SEEKPAD_SEAT_DISPLAY=" + server.Display() + " " +
                   WestonMarker + "=1 timeout 120 /proc/" + std::to_string(getpid()) +
                   "/exe --gtest_filter=" + test->test_suite_name() + "." + test->name());
    EXPECT_TRUE(run.Succeeded()) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    return;
  }
  SearchSession session;
  for (int i = 0; i < 200; ++i) {
    session.tree.Write("f" + std::to_string(i) + ".txt", "x");
  }
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  session.Tick("TXT");
  QWidget* widget = WidgetOf(*window);
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(WaitFor([&] { return widget->isVisible(); }));
  WaitFor([] { return false; }, std::chrono::milliseconds(300));

  ScanWatch seen;
  watch = &seen;
  seen.windowSystemPulse = platform::CurrentScanPulse();
  seen.mainWindow = window;
  platform::SetScanPulse(&SlowPulse, std::chrono::nanoseconds(0));
  TempDir dump("seekpad-weston-dump");
  const std::string protocol = dump.Path() + "/protocol.log";
  bool pinged = false;
  bool answeredWhileScanning = false;
  std::thread desktop([&] {
    while (!seen.isScanning) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Ends by itself once the test has read what it needs.
    RunCommand("timeout 15 weston-debug proto >'" + protocol + "' 2>&1 &");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // weston sees the pointer once it enters its window. The main window,
    // 519 x 481 with its frame on an 800 x 600 screen under a 32-pixel panel,
    // covers (400, 330) wherever weston places it.
    RunCommand("DISPLAY=" + std::string(getenv("SEEKPAD_SEAT_DISPLAY")) +
               " xdotool mousemove 1000 700 sleep 0.2 mousemove 400 330 sleep 0.2 click 1");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !answeredWhileScanning) {
      const std::string text = RunCommand("cat '" + protocol + "'").output;
      pinged = pinged || text.find(".ping(") != std::string::npos;
      if (pinged && text.find(".pong(") != std::string::npos) {
        answeredWhileScanning = !seen.hasEnded;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  window->SearchTextEdit->SetText("F");
  window->DirectoryCombo->SetText("D:\\");
  driver::Click(*window, FileNameRadioId);
  driver::Click(*window, FindButtonId);
  seen.hasEnded = true;
  desktop.join();
  platform::SetScanPulse(seen.windowSystemPulse);

  // On a failure, where the click went and what the shell pinged.
  const std::string seenByWeston =
      RunCommand("grep -E 'wl_pointer@[0-9]*[.]button|ping|pong' '" + protocol + "'").output;
  EXPECT_TRUE(pinged) << seenByWeston;
  EXPECT_TRUE(answeredWhileScanning) << seenByWeston;
  EXPECT_EQ(seen.pulsesWithProgramWork, 0);
}

}  // namespace
