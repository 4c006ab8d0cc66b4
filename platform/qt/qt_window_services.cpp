// Icons, the display and the message-box seam on Qt.

#include "platform/qt/qt_window_services.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/core/resources/dialog_template.h"

namespace platform {
namespace {

// One slot for the whole process: setting another observer replaces the one before, and an empty
// function means that no one is told.
std::function<void(QMessageBox&, const MessageBoxRecord&)> messageBoxObserver;

}  // namespace

// The result of loading is not checked here: a failed load leaves the pixmap null, and that null
// is what callers test.
QPixmap IconPixmap(const IconResource& icon) {
  QPixmap pixmap;
  pixmap.loadFromData(reinterpret_cast<const uchar*>(icon.bytes.data()),
                      static_cast<uint>(icon.bytes.size()), "ICO");
  return pixmap;
}

// A missing icon and unreadable bytes both end as an empty QIcon, so a caller needs no error path.
QIcon ToQIcon(const Icon& icon) {
  if (!icon) {
    return QIcon();
  }
  const QPixmap pixmap = IconPixmap(*icon.resource);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// The request goes over Qt's own connection, because the server keeps the order of requests only
// within one connection. The reply's content is unused; free() also takes the null of a failed
// request.
void FlushDisplay() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return;
  }
  xcb_connection_t* connection = x11->connection();
  // A round trip: the server has carried out everything sent before it.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void SetFrameHints(QWidget& window, bool hasCaption, bool hasSystemMenu, bool hasMinimizeBox) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return;
  }
  xcb_connection_t* connection = x11->connection();
  // The window manager's Motif hints: which functions and frame parts the
  // window has. Qt always asks for resizing; the templates' windows are of a
  // fixed size.
  constexpr std::uint32_t FunctionsAndDecorations = 0x1 | 0x2;
  constexpr std::uint32_t FunctionMove = 0x04;
  constexpr std::uint32_t FunctionMinimize = 0x08;
  constexpr std::uint32_t FunctionClose = 0x20;
  constexpr std::uint32_t DecorationBorder = 0x02;
  constexpr std::uint32_t DecorationTitle = 0x08;
  constexpr std::uint32_t DecorationMenu = 0x10;
  constexpr std::uint32_t DecorationMinimize = 0x20;
  // Moving and a border are always granted. With a caption and a system menu but no minimise box,
  // functions become 0x04 | 0x20 = 0x24 and decorations 0x02 | 0x08 | 0x10 = 0x1A.
  std::uint32_t functions = FunctionMove;
  std::uint32_t decorations = DecorationBorder;
  if (hasCaption) {
    decorations |= DecorationTitle;
  }
  if (hasSystemMenu) {
    functions |= FunctionClose;
    decorations |= DecorationMenu;
  }
  if (hasMinimizeBox) {
    functions |= FunctionMinimize;
    decorations |= DecorationMinimize;
  }
  // The first word marks the next two as filled in; without its bits a window manager would ignore
  // them.
  const std::uint32_t hints[5] = {FunctionsAndDecorations, functions, decorations, 0, 0};
  static constexpr char name[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  if (atom == nullptr) {
    return;
  }
  // The property is replaced whole, so each call must pass all three choices again. winId()
  // creates the native window if there is none yet.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      atom->atom, atom->atom, 32, 5, hints);
  std::free(atom);
}

bool IsIconic(const QWidget& window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  // Unlike winId(), this does not create a native window: asking about a widget that has none
  // gives 0, and the answer is false.
  const WId id = window.internalWinId();
  if (x11 == nullptr || x11->connection() == nullptr || id == 0) {
    return false;
  }
  xcb_connection_t* connection = x11->connection();
  static constexpr char name[] = "WM_STATE";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  if (atom == nullptr) {
    return false;
  }
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(id), atom->atom, atom->atom, 0, 1),
      nullptr);
  // Freed before the reply is looked at, so that no return below leaks it.
  std::free(atom);
  if (reply == nullptr) {
    return false;
  }
  // The first field of the manager's WM_STATE is the state; 3 is iconic.
  constexpr std::uint32_t IconicState = 3;
  // A window without the property gives a reply of format 0 and no bytes; both checks come before
  // the read, which needs four bytes.
  const bool iconic =
      reply->format == 32 && xcb_get_property_value_length(reply) >= 4 &&
      *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) == IconicState;
  std::free(reply);
  return iconic;
}

// Passing an empty function removes the observer.
void SetMessageBoxObserver(
    std::function<void(QMessageBox& box, const MessageBoxRecord& record)> observer) {
  messageBoxObserver = std::move(observer);
}

void ObserveMessageBox(QMessageBox& box, const MessageBoxRecord& record) {
  // Calling an empty std::function would throw, hence the test.
  if (messageBoxObserver) {
    messageBoxObserver(box, record);
  }
}

}  // namespace platform
