#pragma once
// The modal runs under way, dialogs and message boxes alike, innermost last:
// the window each shows, the window it blocks and the loop it runs. The back
// end asks here which window takes no input.

#include <functional>

namespace platform {

class WindowPeer;

// Shows a window and runs a loop until EndModalRun ends its run; meanwhile
// the window of `owner` (null: none) takes no input. `shown` runs once the
// window shows, before the loop (an empty one: nothing); a run ended there
// runs no loop. Messages dispatched inside the run return to its loop.
void RunModal(WindowPeer& window, WindowPeer* owner, const std::function<void()>& shown);
// Ends the run that shows `window` (none: nothing); its loop returns once the
// loops nested in it have.
void EndModalRun(const WindowPeer& window);
// A window goes: the run it shows ends, and the runs it owns end and block
// it no longer.
void NoteModalWindowGoing(const WindowPeer& window);

// Whether a window takes no input because a run that it owns is under way.
bool IsBlockedByModalRun(const WindowPeer* window);
// The window of the innermost run that `owner` owns, or null.
WindowPeer* ModalWindowOwnedBy(const WindowPeer* owner);
// The window that takes the focus in place of `window`: itself when no run
// blocks it, else the window of the run that blocks it, followed on while
// that one is blocked in turn (what comes forward when a blocked window is
// activated).
WindowPeer* WindowTakingInputFor(WindowPeer* window);

}  // namespace platform
