// The window system on Qt 6 Widgets: the application object of Qt, windows
// made from templates and message boxes, the loops the core asks for, the
// beep and the cursor.

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/window/dispatch_scope.h"
#include "platform/core/window/window_system.h"
#include "platform/qt/qt_accessibility.h"
#include "platform/qt/qt_back_end.h"
#include "platform/qt/qt_desktop_identity.h"
#include "platform/qt/qt_dialog_manager.h"
#include "platform/qt/qt_message_box_peer.h"
#include "platform/qt/qt_platform_choice.h"
#include "platform/qt/qt_scan_pump.h"
#include "platform/qt/qt_window_peer.h"
#include "platform/qt/qt_window_services.h"

namespace platform {
namespace {

// The font of every window: bold, sized in pixels so that the dialog units'
// layout holds whatever the screen's resolution.
constexpr int FontPixelSize = 14;

// Whether Qt will find a display; returns the reason when not. The check's
// connection to an X display is left in `*held`, to be closed once Qt has
// its own: an X server that starts afresh when its last client leaves
// refuses connections meanwhile.
std::optional<std::string> MissingDisplay(xcb_connection_t** held) {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  const bool isX11 =
      platformName == nullptr || *platformName == '\0' || std::strncmp(platformName, "xcb", 3) == 0;
  if (!isX11) {
    return std::nullopt;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = display != nullptr && *display != '\0';
  if (!hasX11) {
    if (platformName == nullptr && wayland != nullptr && *wayland != '\0') {
      return std::nullopt;
    }
    return std::string("DISPLAY is not set");
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return std::string("cannot connect to display ") + display;
  }
  *held = connection;
  return std::nullopt;
}

[[noreturn]] void ReportNoDisplay(std::string_view name, const std::string& reason) {
  std::fprintf(stderr, "%s: no display to show windows on (%s)\n", std::string(name).c_str(),
               reason.c_str());
  std::fflush(stderr);
  std::exit(1);
}

// What Qt says while it opens the window system: held back, since a failure
// must end in one line of the program's own.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage> heldMessages;
std::string openingProgram;

// The platform Qt is asked for, to name in the report.
std::string RequestedPlatform() {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  if (platformName != nullptr && *platformName != '\0') {
    return platformName;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display == nullptr || *display == '\0') && wayland != nullptr && *wayland != '\0') {
    return "wayland";
  }
  return "xcb";
}

void HoldQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt ends the process when no platform can be opened (no plugin, or a
    // display gone between the check above and Qt's own connection). The
    // process is in the middle of constructing Qt: it ends here, without
    // running what exit() would.
    std::fprintf(stderr, "%s: no display to show windows on (Qt cannot open the platform \"%s\")\n",
                 openingProgram.c_str(), RequestedPlatform().c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  heldMessages.push_back({type, context.category != nullptr ? context.category : "", text});
}

// Makes Qt's application object, once per process.
void StartQt(std::string_view name) {
  if (qApp != nullptr) {
    return;
  }
  xcb_connection_t* check = nullptr;
  if (const std::optional<std::string> reason = MissingDisplay(&check)) {
    ReportNoDisplay(name, *reason);
  }
  // Qt keeps the arguments for the life of the application.
  static std::string programName(name);
  static QtArguments arguments = StartArguments(programName.c_str());
  openingProgram = programName;
  const QtMessageHandler previous = qInstallMessageHandler(HoldQtMessage);
  new QApplication(arguments.count, arguments.values);
  qInstallMessageHandler(previous);
  if (check != nullptr) {
    xcb_disconnect(check);
  }
  // Qt opened a platform after all: what it said on the way is said now.
  for (const HeldMessage& message : heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  heldMessages.clear();
  QApplication::setApplicationName(QString::fromStdString(programName));
  // Quitting is the main window's destruction, never the last window closing.
  QApplication::setQuitOnLastWindowClosed(false);
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
    QApplication::setStyle(style);
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(FontPixelSize);
  QApplication::setFont(font);
  QtDialogManager::Instance();
  InstallAccessibility();
  StartDesktopIdentity();
  InstallScanPump();
}

QtWindowPeer* WindowPeerOf(WindowPeer* peer) { return dynamic_cast<QtWindowPeer*>(peer); }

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

class QtWindowSystem : public WindowSystem {
 public:
  WindowPeer* CreateDialogWindow(WindowObject& dialog, const DialogTemplate& dialogTemplate,
                                 const WindowClass* windowClass, WindowPeer* owner) override {
    return new QtWindowPeer(dialog, dialogTemplate, windowClass, WindowPeerOf(owner));
  }

  void RunLoop() override {
    QEventLoop loop;
    loops_.push_back(&loop);
    loop.exec();
    loops_.pop_back();
  }

  void QuitLoop() override {
    if (!loops_.empty()) {
      loops_.back()->exit(0);
    }
  }

  WindowPeer* CreateMessageBox(WindowPeer* owner, const MessageBoxRecord& record,
                               unsigned type) override {
    (void)type;  // MB_OK is the only type: an OK button and no icon.
    QtWindowPeer* ownerPeer = WindowPeerOf(owner);
    return new QtMessageBoxPeer(ownerPeer != nullptr ? ownerPeer->Widget() : nullptr, record);
  }

  void Beep() override { QApplication::beep(); }

  void ShowCursor(Cursor cursor) override {
    if (shownCursor_ == cursor) {
      return;
    }
    if (shownCursor_ != Cursor::Arrow) {
      QApplication::restoreOverrideCursor();
    }
    if (cursor != Cursor::Arrow) {
      QApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    }
    shownCursor_ = cursor;
    // A long response processes no events: the change must reach the display now.
    FlushDisplay();
  }

  bool CanReadIcon(const IconResource& icon) const override { return !IconPixmap(icon).isNull(); }

  void SchedulePendingDeletes() override {
    QMetaObject::invokeMethod(
        qApp, [] { RunPendingDeletes(); }, Qt::QueuedConnection);
  }

  void ProcessDeferredDeletes() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  // The loops running, innermost last.
  std::vector<QEventLoop*> loops_;
  Cursor shownCursor_ = Cursor::Arrow;
};

}  // namespace

std::unique_ptr<WindowSystem> OpenQtWindowSystem(std::string_view programName) {
  StartQt(programName);
  return std::make_unique<QtWindowSystem>();
}

}  // namespace platform
