#pragma once
// The program's windows as a screen reader meets them: through Qt's
// accessibility interfaces, the ones its accessibility bus bridge serves.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/core/window/window_object.h"
#include "platform/qt/qt_window_peer.h"

// The interface of a window (controlId 0) or of one of its controls, or null.
inline QAccessibleInterface* AccessibleOf(const platform::WindowObject& window, int controlId = 0) {
  auto* peer = dynamic_cast<platform::QtWindowPeer*>(window.Peer());
  if (peer == nullptr) {
    return nullptr;
  }
  if (controlId == 0) {
    return QAccessible::queryAccessibleInterface(peer->Widget());
  }
  platform::QtControlPeer* control = peer->ControlWithId(controlId);
  if (control == nullptr) {
    return nullptr;
  }
  return QAccessible::queryAccessibleInterface(control->Widget());
}

// The accessible name, as UTF-8.
inline std::string AccessibleName(const QAccessibleInterface* iface) {
  return iface != nullptr ? iface->text(QAccessible::Name).toStdString() : std::string();
}

// Whether the interface says it is checked.
inline bool IsAccessiblyChecked(const QAccessibleInterface* iface) {
  return iface != nullptr && iface->state().checked;
}

// Runs a named action as an assistive tool would; false when it is not offered.
inline bool DoAccessibleAction(QAccessibleInterface* iface, const QString& action) {
  if (iface == nullptr || iface->actionInterface() == nullptr) {
    return false;
  }
  if (!iface->actionInterface()->actionNames().contains(action)) {
    return false;
  }
  iface->actionInterface()->doAction(action);
  return true;
}

// The names of the interfaces that stand in `relation` to `iface`, in the
// order it gives them.
inline std::vector<std::string> RelatedNames(const QAccessibleInterface* iface,
                                             QAccessible::Relation relation) {
  std::vector<std::string> names;
  if (iface == nullptr) {
    return names;
  }
  for (const auto& [other, kind] : iface->relations(relation)) {
    if (kind & relation) {
      names.push_back(AccessibleName(other));
    }
  }
  return names;
}
