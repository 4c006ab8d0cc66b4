// A template window on a real X server (Xvfb): the server knows it by its
// caption, and the wait cursor shows while a response is busy, with no event
// processed meanwhile. The test runs itself again under xvfb-run.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "window_fixture.h"

// Xlib's macros (None, Status, Bool) would clash with the names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace windowtest {
namespace {

bool HaveCommand(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The X server's view of things, over a connection of the test's own.
class XServer {
 public:
  XServer() : display_(XOpenDisplay(nullptr)) {}
  ~XServer() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool IsOpen() const { return display_ != nullptr; }

  bool IsMapped(unsigned long window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }

  std::string Name(unsigned long window) {
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, window, name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      text.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return text;
  }

  void MovePointer(unsigned long window, int x, int y) {
    XWarpPointer(display_, 0L, window, 0, 0, 0, 0, x, y);
    XSync(display_, False);
  }

  // The pixels of the cursor the server shows now.
  std::vector<unsigned long> CursorImage() {
    std::vector<unsigned long> pixels;
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (image == nullptr) return pixels;
    pixels.push_back(image->width);
    pixels.push_back(image->height);
    pixels.insert(pixels.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return pixels;
  }

 private:
  Display* display_;
};

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 200; ++i) {
    driver::ProcessEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

void RunOnTheRealDisplay() {
  XServer server;
  ASSERT_TRUE(server.IsOpen());
  platform::UseResources(&TestResources());
  platform::Application application("RealDisplay");
  Log log;
  auto* window = new TestWindow(nullptr, "MAIN", log, "TestMain", "TEST1");
  application.SetMainWindow(window);
  ASSERT_EQ(application.MakeWindow(window), window);
  const unsigned long id = driver::NativeWindowId(*window);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor([&] { return server.IsMapped(id); }));
  EXPECT_TRUE(WaitFor([&] { return server.Name(id) == "Test Main"; })) << server.Name(id);

  // The pointer rests on the "Go" button.
  const platform::PixelRect go = platform::DialogRectToPixels(4, 92, 30, 14);
  server.MovePointer(id, go.x + go.width / 2, go.y + go.height / 2);
  // Let the window see the pointer arrive.
  for (int i = 0; i < 10; ++i) {
    driver::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::vector<unsigned long> before = server.CursorImage();
  ASSERT_FALSE(before.empty());

  std::vector<unsigned long> busy;
  std::vector<unsigned long> restored;
  window->actions[GoButton] = [&](Message&) {
    // A long response: no event is processed until it returns.
    const platform::Cursor previous = platform::SetCursor(platform::LoadCursor(platform::IDC_WAIT));
    busy = server.CursorImage();
    platform::SetCursor(previous);
    restored = server.CursorImage();
  };
  driver::Click(*window, GoButton);
  EXPECT_EQ(log, (Log{"108:0"}));
  EXPECT_NE(busy, before) << "the wait cursor shows during the response";
  EXPECT_EQ(restored, before) << "setting the previous cursor again restores it";
  window->Destroy();
}

TEST(RealDisplay, ATemplateWindowShowsItsCaptionAndTheWaitCursor) {
  if (getenv("SEEKPAD_REAL_DISPLAY_CHILD") != nullptr) {
    RunOnTheRealDisplay();
    return;
  }
  if (!HaveCommand("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing (scripts/setup.sh installs it)";
  // xvfb-run -a races with other servers starting at once: each test process
  // starts its search for a free display number at a place of its own.
  const std::string command =
      "xvfb-run -a -n " + std::to_string(200 + getpid() % 5000) +
      " -s '-screen 0 1024x768x24' env QT_QPA_PLATFORM=xcb "
      "SEEKPAD_REAL_DISPLAY_CHILD=1 /proc/" +
      std::to_string(getpid()) + "/exe --gtest_filter=RealDisplay.* 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[512];
  while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

}  // namespace
}  // namespace windowtest
