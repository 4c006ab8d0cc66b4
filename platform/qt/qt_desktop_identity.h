#pragma once
// What the desktop reads off the program's windows to name them: the
// desktop file name (the Wayland app id, the X11 class) and, on X11, which
// windows stay off the task bar (every owned one).

class QWidget;

namespace platform {

// Gives Qt the desktop file name; called once Qt has started.
void StartDesktopIdentity();
// Marks a top-level window, now and each time it is shown: its class, and
// for an owned window (a results window, a dialog, a message box) the
// request to stay off the task bar and the pager.
void ApplyDesktopIdentity(QWidget& window);

}  // namespace platform
