// Icons, the display and the message-box seam on Qt.

#include "platform/qt/qt_window_services.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <cstdlib>
#include <utility>

#include "platform/core/dialog_template.h"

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
  if (!icon) return QIcon();
  const QPixmap pixmap = IconPixmap(*icon.resource);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

void FlushDisplay() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  // A round trip: the server has carried out everything sent before it.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void SetMessageBoxObserver(
    std::function<void(QMessageBox& box, const MessageBoxRecord& record)> observer) {
  messageBoxObserver = std::move(observer);
}

void ObserveMessageBox(QMessageBox& box, const MessageBoxRecord& record) {
  if (messageBoxObserver) messageBoxObserver(box, record);
}

}  // namespace platform
