// Windows of one size under frames that offer more: a window maximised or
// made full screen by its frame (Qt's own on Wayland offers maximising on
// every window; mutter then moves the window to a corner) goes back to its
// normal state and size. Not on weston: there Qt answers the maximised state
// with the window's one size, which weston takes for a protocol error and
// ends the connection, whatever the program does after.

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <string>

#include "tests/support/qt_widgets.h"
#include "tests/support/search_session.h"
#include "tests/support/xvfb_rerun.h"

namespace {

using search_session::SearchSession;

void ExpectEnlargingUndone() {
  SearchSession session;
  MainWindow* window = session.Start();
  ASSERT_NE(window, nullptr);
  QWidget* widget = WidgetOf(*window);
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(WaitFor([&] { return widget->isVisible(); }));
  const QSize size = widget->size();
  struct Row {
    const char* label;
    Qt::WindowState state;
  };
  for (const Row& row :
       {Row{"maximised", Qt::WindowMaximized}, Row{"full screen", Qt::WindowFullScreen}}) {
    SCOPED_TRACE(row.label);
    // What the frame's button asks the window system for.
    widget->windowHandle()->setWindowStates(row.state);
    EXPECT_TRUE(WaitFor([&] {
      return (widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0 &&
             widget->size() == size;
    })) << widget->windowState();
  }
}

TEST(FixedFrame, AnEnlargedWindowComesBackToItsSize) { ExpectEnlargingUndone(); }

}  // namespace
