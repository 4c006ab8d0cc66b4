#pragma once
// The arguments Qt starts with, and the window system they choose on a
// Wayland session. Where the compositor draws no frames of its own (GNOME,
// weston), Qt would draw one that offers maximising on every window, at
// scale 1 whatever the scale; through Xwayland the compositor's X window
// manager draws the frame the window asks for (close, and minimise where
// the template has it). So the program goes through Xwayland there when it
// can, and runs natively where the compositor decorates (KWin, sway) or no
// X display is offered.

namespace platform {

// Qt's command line; the program's name first. Kept for the application's
// life, as Qt requires.
struct QtArguments {
  int count;
  char** values;
};

// Chooses once: an explicit QT_QPA_PLATFORM always wins.
QtArguments StartArguments(const char* programName);

}  // namespace platform
