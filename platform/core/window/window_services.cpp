// Message boxes, the beep, cursors and icons, shown by the window system.

#include "platform/core/window/window_services.h"

#include <string>

#include "platform/core/resources/dialog_template.h"
#include "platform/core/resources/resources_in_use.h"
#include "platform/core/window/control.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/window_object.h"
#include "platform/core/window/window_peer.h"
#include "platform/core/window/window_system.h"
#include "platform/core/window/windows_constants.h"

namespace platform {
namespace {

// Offers message boxes, the beep, cursors and icons on top of the window system that is open.
// Before one is open, a message box returns IDOK unshown, beeps are only counted and the cursor is
// only remembered. Icons come from the program's resources and need no window system.
int beeps = 0;
Cursor currentCursor = Cursor::Arrow;

}  // namespace

int MessageBox(const WindowObject* owner, std::string_view text, std::string_view caption,
               unsigned type) {
  WindowSystem* windowSystem = CurrentWindowSystem();
  if (windowSystem == nullptr) {
    return IDOK;
  }
  const MessageBoxRecord box{std::string(text), std::string(caption),
                             owner != nullptr ? owner->GetCaption() : std::string()};
  WindowPeer* ownerPeer = OwnerWindowPeer(owner);
  WindowPeer* shown = windowSystem->CreateMessageBox(ownerPeer, box, type);
  // Blocks until the run of this box ends; the peer is released only after that, because the run
  // refers to it throughout.
  RunModal(*shown, ownerPeer, {});
  shown->Release();
  return IDOK;
}

void MessageBeep(unsigned) {
  ++beeps;
  if (WindowSystem* windowSystem = CurrentWindowSystem()) {
    windowSystem->Beep();
  }
}

int BeepsSoFar() { return beeps; }

Cursor LoadCursor(int cursorId) {
  switch (cursorId) {
    case IDC_WAIT:
      return Cursor::Wait;
    case IDC_IBEAM:
      return Cursor::IBeam;
    // IDC_ARROW lands here together with every unknown id.
    default:
      return Cursor::Arrow;
  }
}

Cursor SetCursor(Cursor cursor) {
  // Returned so that a caller can put it back: going from Arrow to Wait yields Arrow, which a
  // second call restores.
  const Cursor previous = currentCursor;
  if (cursor == previous) {
    return previous;
  }
  currentCursor = cursor;
  if (WindowSystem* windowSystem = CurrentWindowSystem()) {
    windowSystem->ShowCursor(cursor);
  }
  return previous;
}

Icon LoadIcon(std::string_view resourceName) {
  const ResourceSet* resources = CurrentResources();
  if (resources == nullptr) {
    return Icon{};
  }
  return Icon{resources->FindIcon(resourceName)};
}

}  // namespace platform
