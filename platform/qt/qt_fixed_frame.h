#pragma once
// Windows of one size: where a frame offers maximising or full screen
// anyway (Qt's own frame on Wayland, a window manager that ignores the
// hints), the window goes back to its normal state.

class QWidget;

namespace platform {

// Watches a top-level window's state from now on.
void KeepNormalSize(QWidget& window);

}  // namespace platform
