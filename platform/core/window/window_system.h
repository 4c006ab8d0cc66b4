#pragma once
// The window system as the core sees it: the few operations a back end
// provides to put the object model on a screen. Windows and controls are
// reached through their peers (window_peer.h); everything else goes here.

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

  // Runs the message loop until QuitLoop.
  virtual void RunLoop() = 0;
  // Ends the running message loop (none running: nothing).
  virtual void QuitLoop() = 0;

  // Starts a modal run of a dialog's window: while it lasts, the window of
  // `owner` (null: none) takes no input, and the dialog's EndModal, or its
  // release, ends it. Runs nest; the innermost is the current one.
  virtual void BeginModal(WindowPeer& dialog, WindowPeer* owner) = 0;
  // Runs the current modal run's loop until it ends.
  virtual void RunModal() = 0;
  // Closes the current modal run: its owner takes input again.
  virtual void EndModal() = 0;

  // Shows a message box modal to the window of `owner` (null: none) and
  // returns when it is dismissed; MB_OK gives an OK button and no icon.
  virtual void MessageBox(WindowPeer* owner, const MessageBoxRecord& box, unsigned type) = 0;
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

// Opens the window system of the linked back end. With no display to show
// windows on, prints one line naming the program to stderr and ends the
// process with status 1.
std::unique_ptr<WindowSystem> OpenWindowSystem(std::string_view programName);

// The window system that the first application opened, kept for the rest
// of the process; null before.
WindowSystem* CurrentWindowSystem();
// Opens the window system unless it is open already.
WindowSystem& EnsureWindowSystem(std::string_view programName);

// The peer of the window that owns what `object` shows: the first window
// (not a control) with a window, from `object` up its parents; null for none.
WindowPeer* OwnerWindowPeer(const WindowObject* object);

}  // namespace platform
