// The pump the scan's pulse runs: the window system's own work, and nothing
// of the program.

#include "platform/qt/qt_scan_pump.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "platform/core/disk/scan_pulse.h"

namespace platform {
namespace {

// Holds back, while a pump runs, the requests to close a window (the
// desktop's close button, a window manager's close), which would run the
// window's response in the middle of the scan; they are made again once the
// loop runs its timers, which a pump never does.
class HeldCloses : public QObject {
 public:
  HeldCloses() {
    replay_.setSingleShot(true);
    replay_.setInterval(1);
    QObject::connect(&replay_, &QTimer::timeout, this, [this] { Replay(); });
  }

  bool isPumping = false;

  // Starts the replay of what the pump held.
  void AfterPump() {
    if (!held_.empty() && !replay_.isActive()) {
      replay_.start();
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!isPumping || event->type() != QEvent::Close) {
      return false;
    }
    QWidget* window = WindowOf(watched);
    if (window == nullptr) {
      return false;
    }
    if (std::find(held_.begin(), held_.end(), window) == held_.end()) {
      held_.emplace_back(window);
    }
    event->ignore();
    return true;
  }

 private:
  // The top-level widget that a close is meant for: Qt sends it to the
  // native window first, then to the widget.
  static QWidget* WindowOf(QObject* watched) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
      return widget->isWindow() ? widget : nullptr;
    }
    if (auto* window = qobject_cast<QWindow*>(watched)) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
          return widget;
        }
      }
    }
    return nullptr;
  }

  void Replay() {
    std::vector<QPointer<QWidget>> held;
    held.swap(held_);
    for (const QPointer<QWidget>& window : held) {
      if (window != nullptr) {
        window->close();
      }
    }
  }

  std::vector<QPointer<QWidget>> held_;
  QTimer replay_;
};

HeldCloses* heldCloses = nullptr;

void Pump() {
  // Repaints, expose and configure events, the desktop's pings and Qt's
  // posted work; no input (it stays queued), no timer, no socket reader.
  heldCloses->isPumping = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
  heldCloses->isPumping = false;
  heldCloses->AfterPump();
}

}  // namespace

void InstallScanPump() {
  if (heldCloses != nullptr) {
    return;
  }
  heldCloses = new HeldCloses;
  qApp->installEventFilter(heldCloses);
  // A loop about to wait is between two scans: the next one starts afresh.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                     [] { RestartScanPulse(); });
  }
  SetScanPulse(&Pump);
}

}  // namespace platform
