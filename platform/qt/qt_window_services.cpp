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

std::function<void(QMessageBox&, const MessageBoxRecord&)> messageBoxObserver;

}  // namespace

QPixmap IconPixmap(const IconResource& icon) {
  QPixmap pixmap;
  pixmap.loadFromData(reinterpret_cast<const uchar*>(icon.bytes.data()),
                      static_cast<uint>(icon.bytes.size()), "ICO");
  return pixmap;
}

QIcon ToQIcon(const Icon& icon) {
  if (!icon) {
    return QIcon();
  }
  const QPixmap pixmap = IconPixmap(*icon.resource);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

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
  const std::uint32_t hints[5] = {FunctionsAndDecorations, functions, decorations, 0, 0};
  static constexpr char name[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  if (atom == nullptr) {
    return;
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      atom->atom, atom->atom, 32, 5, hints);
  std::free(atom);
}

void SetMessageBoxObserver(
    std::function<void(QMessageBox& box, const MessageBoxRecord& record)> observer) {
  messageBoxObserver = std::move(observer);
}

void ObserveMessageBox(QMessageBox& box, const MessageBoxRecord& record) {
  if (messageBoxObserver) {
    messageBoxObserver(box, record);
  }
}

}  // namespace platform
