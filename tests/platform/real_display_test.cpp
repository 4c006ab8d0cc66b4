// Template windows on a real X server (Xvfb): the server knows a window by
// its caption, the wait cursor shows while a response is busy, with no event
// processed meanwhile, and a window opened over another shows its own
// contents. Each test runs itself again under an X server of its own, from
// the helper whose own promises are checked last.

#include <errno.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/platform/window_fixture.h"
#include "tests/support/xvfb_rerun.h"

// Xlib's macros (None, Status, Bool) would clash with the names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace window_test {
namespace {

// The X server's view of things, over a connection of the test's own.
class XServer {
 public:
  XServer() : display_(XOpenDisplay(nullptr)) {}
  ~XServer() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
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

  // Where a window lies on the screen, in root coordinates.
  platform::PixelRect ScreenArea(unsigned long window) {
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y,
                               &child)) {
      return {};
    }
    return {x, y, attributes.width, attributes.height};
  }

  // The pixels the screen shows in an area, read from the root window as a
  // whole: what a user sees, whichever window they belong to.
  std::vector<unsigned long> ScreenPixels(const platform::PixelRect& area) {
    std::vector<unsigned long> pixels;
    if (area.width <= 0 || area.height <= 0) {
      return pixels;
    }
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
      return pixels;
    }
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) {
        pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  // The pixels of the cursor the server shows now.
  std::vector<unsigned long> CursorImage() {
    std::vector<unsigned long> pixels;
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (image == nullptr) {
      return pixels;
    }
    pixels.push_back(image->width);
    pixels.push_back(image->height);
    pixels.insert(pixels.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return pixels;
  }

 private:
  Display* display_;
};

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

// Whether most of an area is black: a window that never painted its contents.
bool IsMostlyBlack(const std::vector<unsigned long>& pixels) {
  const auto black = std::count(pixels.begin(), pixels.end(), 0ul);
  return pixels.empty() || black * 2 > static_cast<long>(pixels.size());
}

void OpenAnOwnedWindowOverAnother() {
  XServer server;
  ASSERT_TRUE(server.IsOpen());
  platform::UseResources(&TestResources());
  platform::Application application("RealDisplay");
  Log log;
  auto* main = new TestWindow(nullptr, "MAIN", log, "TestMain", "TEST1");
  application.SetMainWindow(main);
  ASSERT_EQ(application.MakeWindow(main), main);

  // Each owned window of the template opens at the same place, over the
  // older ones; the newer one lists something, the older one nothing.
  auto* older = new TestWindow(main, "OWNED", log, "TestOwned");
  ASSERT_EQ(application.MakeWindow(older), older);
  older->Show(platform::SW_SHOWNORMAL);
  const unsigned long olderId = driver::NativeWindowId(*older);
  ASSERT_TRUE(WaitFor([&] { return server.IsMapped(olderId); }));
  const platform::PixelRect area = server.ScreenArea(olderId);
  // Its template's position counts from its owner's client area, not from
  // the screen's origin.
  const platform::PixelRect mainArea = server.ScreenArea(driver::NativeWindowId(*main));
  const platform::PixelRect offset = platform::DialogRectToPixels(20, 20, 120, 60);
  EXPECT_EQ(std::pair(area.x, area.y), std::pair(mainArea.x + offset.x, mainArea.y + offset.y));
  std::vector<unsigned long> olderPixels;
  ASSERT_TRUE(WaitFor([&] {
    olderPixels = server.ScreenPixels(area);
    return !IsMostlyBlack(olderPixels);
  })) << "the first owned window paints";

  auto* newer = new TestWindow(main, "OWNED", log, "TestOwned");
  ASSERT_EQ(application.MakeWindow(newer), newer);
  for (const char* entry : {"C:\\ONE.TXT", "C:\\TWO.TXT", "C:\\THREE.TXT"}) {
    newer->Results->AddString(entry);
  }
  newer->Results->SetSelIndex(0);
  newer->SetCaption("3 Files Found");
  newer->Show(platform::SW_SHOWNORMAL);
  const unsigned long newerId = driver::NativeWindowId(*newer);
  ASSERT_TRUE(WaitFor([&] { return server.IsMapped(newerId); }));
  const platform::PixelRect newerArea = server.ScreenArea(newerId);
  ASSERT_EQ(std::tie(newerArea.x, newerArea.y, newerArea.width, newerArea.height),
            std::tie(area.x, area.y, area.width, area.height));
  std::vector<unsigned long> newerPixels;
  EXPECT_TRUE(WaitFor([&] {
    newerPixels = server.ScreenPixels(area);
    return !IsMostlyBlack(newerPixels) && newerPixels != olderPixels;
  })) << (IsMostlyBlack(newerPixels) ? "the newer window shows black"
                                     : "the screen still shows the older window");
  main->Destroy();
}

// The run again under an X server of its own, in a process of its own.
constexpr const char* Marker = "SEEKPAD_REAL_DISPLAY_CHILD";

TEST(RealDisplay, ATemplateWindowShowsItsCaptionAndTheWaitCursor) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunThisTestAgainOnXvfb(Marker);
  }
  RunOnTheRealDisplay();
}

TEST(RealDisplay, AWindowOpenedExactlyOverAnOlderOneShowsItsOwnContents) {
  if (!IsRunAgainOnXvfb(Marker)) {
    return RunThisTestAgainOnXvfb(Marker);
  }
  OpenAnOwnedWindowOverAnother();
}

// Whether this process has no child left to wait for, running or ended.
bool HasNoChildren() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// The helper every test's X server comes from: servers started side by side
// take displays of their own, each answers on its own, and each is stopped
// and reaped when its object goes.
TEST(RealDisplay, EachXvfbTakesADisplayOfItsOwnAndStopsWithItsObject) {
  if (!HaveCommand("Xvfb") || !HaveCommand("xprop")) {
    GTEST_SKIP() << "Xvfb or xprop is missing (scripts/setup.sh installs both)";
  }
  {
    const Xvfb first;
    const Xvfb second;
    ASSERT_TRUE(first.IsRunning()) << first.Error();
    ASSERT_TRUE(second.IsRunning()) << second.Error();
    EXPECT_NE(first.Display(), second.Display());
    for (const Xvfb* server : {&first, &second}) {
      const XvfbOutcome root = server->Run("xprop -root _NET_SUPPORTING_WM_CHECK");
      EXPECT_TRUE(root.Succeeded()) << root.output;
      EXPECT_EQ(root.output.find("window id #"), std::string::npos)
          << "no window manager was asked for\n"
          << root.output;
    }
    // Both servers are this process's children and still run.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), 0);
  }
  EXPECT_TRUE(HasNoChildren());
}

// With a window manager asked for, openbox manages the screen by the time
// the server is handed over, and goes with it.
TEST(RealDisplay, AnXvfbWithOpenboxHasItRunningAndStopsItToo) {
  if (!HaveCommand("Xvfb") || !HaveCommand("xprop") || !HaveCommand("openbox")) {
    GTEST_SKIP() << "Xvfb, xprop or openbox is missing (scripts/setup.sh installs them)";
  }
  {
    const Xvfb managed(Xvfb::WindowManager::Openbox);
    ASSERT_TRUE(managed.IsRunning()) << managed.Error();
    const XvfbOutcome name = managed.Run(
        "check=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*window id # //p') && "
        "xprop -id \"$check\" _NET_WM_NAME");
    EXPECT_TRUE(name.Succeeded()) << name.output;
    EXPECT_NE(name.output.find("\"Openbox\""), std::string::npos) << name.output;
  }
  EXPECT_TRUE(HasNoChildren());
}

}  // namespace
}  // namespace window_test
