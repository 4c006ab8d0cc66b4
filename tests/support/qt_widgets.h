#pragma once
// The Qt widgets behind the program's windows, for tests that reach past the
// test driver to what the window system would see.

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "platform/core/window/window_object.h"
#include "platform/qt/qt_window_peer.h"

// The widget of a window of the program, or null.
inline QWidget* WidgetOf(const platform::WindowObject& window) {
  auto* peer = dynamic_cast<platform::QtWindowPeer*>(window.Peer());
  return peer != nullptr ? peer->Widget() : nullptr;
}

// The message box that shows now, or null. It is modal to its owner only, so
// Qt has no modal widget to name it: it is found among the top-level widgets.
inline QMessageBox* ShownMessageBox() {
  QMessageBox* box = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* shown = qobject_cast<QMessageBox*>(top); shown != nullptr && shown->isVisible()) {
      box = shown;
    }
  }
  return box;
}
