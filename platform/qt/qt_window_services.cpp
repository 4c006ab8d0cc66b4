// Message boxes, the beep, cursors and icons on Qt.

#include "platform/qt/qt_window_services.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <cstdlib>

#include "platform/core/window_object.h"
#include "platform/core/windows_constants.h"
#include "platform/qt/qt_window_peer.h"

namespace platform {
namespace {

std::function<void(QMessageBox&, const MessageBoxRecord&)> messageBoxObserver;
std::function<void(Dialog&)> modalObserver;
int beeps = 0;
Cursor currentCursor = Cursor::Arrow;

QWidget* WindowWidgetOf(const WindowObject* object) {
  for (const WindowObject* o = object; o != nullptr; o = o->Parent()) {
    if (auto* peer = dynamic_cast<QtWindowPeer*>(o->Peer())) return peer->Widget();
  }
  return nullptr;
}

Qt::CursorShape ShapeOf(Cursor cursor) {
  switch (cursor) {
    case Cursor::Wait:
      return Qt::WaitCursor;
    case Cursor::IBeam:
      return Qt::IBeamCursor;
    case Cursor::Arrow:
      break;
  }
  return Qt::ArrowCursor;
}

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

void SetModalObserver(std::function<void(Dialog& dialog)> observer) {
  modalObserver = std::move(observer);
}

void NoteModalRun(Dialog& dialog) {
  if (modalObserver) modalObserver(dialog);
}

int BeepsSoFar() { return beeps; }

int MessageBox(const WindowObject* owner, std::string_view text, std::string_view caption,
               unsigned type) {
  (void)type;  // MB_OK is the only type: an OK button and no icon.
  QMessageBox box(WindowWidgetOf(owner));
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  box.setStandardButtons(QMessageBox::Ok);
  if (messageBoxObserver) {
    MessageBoxRecord record{std::string(text), std::string(caption),
                            owner != nullptr ? owner->GetCaption() : std::string()};
    messageBoxObserver(box, record);
  }
  box.exec();
  return IDOK;
}

void MessageBeep(unsigned) {
  ++beeps;
  QApplication::beep();
}

Cursor LoadCursor(int cursorId) {
  switch (cursorId) {
    case IDC_WAIT:
      return Cursor::Wait;
    case IDC_IBEAM:
      return Cursor::IBeam;
    default:
      return Cursor::Arrow;
  }
}

Cursor SetCursor(Cursor cursor) {
  const Cursor previous = currentCursor;
  if (cursor == previous) return previous;
  if (previous != Cursor::Arrow) QApplication::restoreOverrideCursor();
  if (cursor != Cursor::Arrow) QApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
  currentCursor = cursor;
  // A long response processes no events: the change must reach the display now.
  FlushDisplay();
  return previous;
}

}  // namespace platform
