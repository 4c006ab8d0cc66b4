// Control objects: bound to a template control or created by the program;
// the owner window of what an object shows.

#include "platform/core/window/control.h"

#include "platform/core/window/window_peer.h"

namespace platform {

// Ties control objects to windows inside their parent's window: SetupInParentWindow asks the
// parent's peer for one and then calls the WindowAttached hook, and ParentWindowGoing drops it
// again.
Control::Control(WindowObject* parent, int id, ControlKind kind)
    : WindowObject(parent, ""), id_(id), kind_(kind) {}

Control::Control(WindowObject* parent, int id, ControlKind kind, std::string_view title,
                 unsigned style, int x, int y, int width, int height)
    : WindowObject(parent, ""),
      id_(id),
      kind_(kind),
      isCreated_(true),
      title_(title),
      style_(style),
      x_(x),
      y_(y),
      width_(width),
      height_(height) {}

void Control::SetupInParentWindow(WindowPeer& parentWindow) {
  // A control that already has its window is left alone, so repeating the set-up does not attach
  // it twice.
  if (HasWindow()) {
    return;
  }
  WindowPeer* peer = parentWindow.AttachControl(*this);
  if (peer == nullptr) {
    return;
  }
  AttachPeer(peer);
  WindowAttached(*peer);
}

void Control::ParentWindowGoing() { AttachPeer(nullptr); }

void Control::WindowAttached(WindowPeer&) {}

WindowPeer* OwnerWindowPeer(const WindowObject* object) {
  for (const WindowObject* o = object; o != nullptr; o = o->Parent()) {
    // Controls are passed over even when they have a window, so a button in a dialog yields the
    // dialog's peer.
    if (o->HasWindow() && dynamic_cast<const Control*>(o) == nullptr) {
      return o->Peer();
    }
  }
  return nullptr;
}

}  // namespace platform
