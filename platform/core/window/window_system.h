#pragma once
// The window system as the core sees it: the few operations a back end
// provides to put the object model on a screen. Windows and controls are
// reached through their peers (window_peer.h); everything else goes here.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/window/window_handles.h"

namespace platform {

class WindowObject;
class WindowPeer;
struct DialogTemplate;
struct IconResource;
struct WindowClass;

// What a message box shows.
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  std::string ownerCaption;  // The caption of the window that owns it (empty: none).
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Makes the window of a dialog object from its template, with the icon of
  // its window class (null: the standard dialog class), owned by the window
  // of `owner` (null: none). Its template's controls exist and no control
  // object is attached yet; it is not shown.
  virtual WindowPeer* CreateDialogWindow(WindowObject& dialog, const DialogTemplate& dialogTemplate,
                                         const WindowClass* windowClass, WindowPeer* owner) = 0;

  // Runs a message loop, nested in any running, until QuitLoop ends it.
  virtual void RunLoop() = 0;
  // Ends the innermost running loop (none running: nothing).
  virtual void QuitLoop() = 0;

  // Makes a message box owned by the window of `owner` (null: none), not yet
  // shown; MB_OK gives an OK button and no icon. Once answered, or gone with
  // its owner, it ends its modal run (EndModalRun).
  virtual WindowPeer* CreateMessageBox(WindowPeer* owner, const MessageBoxRecord& box,
                                       unsigned type) = 0;
  // Sounds the standard beep.
  virtual void Beep() = 0;
  // Shows a cursor at once, although no event is processed afterwards.
  virtual void ShowCursor(Cursor cursor) = 0;
  // Whether an icon resource's bytes make a picture.
  virtual bool CanReadIcon(const IconResource& icon) const = 0;

  // Runs RunPendingDeletes from the loop once it has control again.
  virtual void SchedulePendingDeletes() = 0;
  // Deletes now what the back end itself deferred (at the application's end).
  virtual void ProcessDeferredDeletes() = 0;
};

// Opens a back end's window system for a program. With no display to show
// windows on, it prints one line naming the program to stderr and ends the
// process with status 1.
using WindowSystemOpener =
    std::function<std::unique_ptr<WindowSystem>(std::string_view programName)>;

// Hands over the back end that the first application opens (main does, before
// any application exists).
void InstallWindowSystem(WindowSystemOpener opener);
// The window system that the first application opened, kept for the rest
// of the process; null before.
WindowSystem* CurrentWindowSystem();
// Opens the installed window system unless it is open already.
WindowSystem& EnsureWindowSystem(std::string_view programName);

}  // namespace platform
