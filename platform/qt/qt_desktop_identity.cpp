// The desktop file name and the task-bar state of the windows on Qt.

#include "platform/qt/qt_desktop_identity.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/window/desktop_identity.h"

namespace platform {
namespace {

xcb_connection_t* X11Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) {
    return XCB_ATOM_NONE;
  }
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

bool IsOwned(const QWidget& window) {
  if (window.parentWidget() != nullptr) {
    return true;
  }
  const QWindow* handle = window.windowHandle();
  return handle != nullptr && handle->transientParent() != nullptr;
}

// Writes the window's class and, for an owned window, adds the task-bar and
// pager states to those Qt will ask for when it maps the window (Qt merges
// its own with what it finds; a window manager clears the property when a
// window is withdrawn, so it is written before every showing).
void MarkX11Window(QWidget& window) {
  xcb_connection_t* connection = X11Connection();
  const std::string& name = DesktopFileName();
  if (connection == nullptr || window.windowHandle() == nullptr) {
    return;
  }
  const auto id = static_cast<xcb_window_t>(window.winId());
  if (!name.empty()) {
    // Instance and class alike: shells match either against the desktop file.
    std::string wmClass = name;
    wmClass.push_back('\0');
    wmClass += name;
    wmClass.push_back('\0');
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
  }
  if (!IsOwned(window)) {
    return;
  }
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skipped[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  std::vector<xcb_atom_t> atoms;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (reply != nullptr) {
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
      const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
  }
  for (const xcb_atom_t atom : skipped) {
    if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
      atoms.push_back(atom);
    }
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

// Marks a window again just before each showing: Qt sends the show event
// before it asks the window system to map the window. A spontaneous one
// tells of a window the manager has restored, which kept its state: the
// manager alone changes the property of a window it manages.
class ShowWatcher : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      if (auto* window = qobject_cast<QWidget*>(watched); window != nullptr && window->isWindow()) {
        MarkX11Window(*window);
      }
    }
    return false;
  }
};

}  // namespace

void StartDesktopIdentity() {
  const std::string& name = DesktopFileName();
  if (!name.empty()) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(name));
  }
}

void ApplyDesktopIdentity(QWidget& window) {
  static ShowWatcher* watcher = new ShowWatcher;
  window.installEventFilter(watcher);
  if (window.windowHandle() != nullptr) {
    MarkX11Window(window);
  }
}

}  // namespace platform
