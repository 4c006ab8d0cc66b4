// Undoing maximising and full screen on the Qt side.

#include "platform/qt/qt_fixed_frame.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

constexpr Qt::WindowStates Enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;

class StateWatcher : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowStateChange) {
      return false;
    }
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || !window->isWindow() || (window->windowState() & Enlarged) == 0) {
      return false;
    }
    // Not from inside the change Qt is making: once it is done.
    QPointer<QWidget> target = window;
    QMetaObject::invokeMethod(
        window,
        [target] {
          if (target != nullptr && (target->windowState() & Enlarged) != 0) {
            target->setWindowState(target->windowState() & ~Enlarged);
          }
        },
        Qt::QueuedConnection);
    return false;
  }
};

}  // namespace

void KeepNormalSize(QWidget& window) {
  static StateWatcher* watcher = new StateWatcher;
  window.installEventFilter(watcher);
}

}  // namespace platform
