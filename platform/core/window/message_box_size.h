#pragma once
// How wide a message box is made: wide enough for its text and buttons, and
// for its whole caption, as a Windows message box is; never past the screen.

namespace platform {

// The width of a message box's client area, in pixels: its contents' width,
// widened so that the caption bar shows the caption's text whole beside the
// frame's own parts (the system-menu icon at the left; at the right the close
// button, and the minimise and maximise buttons that some window managers
// draw on every window), each as wide as the bar is high, with half a bar's
// margin at either end. Never wider than the screen.
int MessageBoxWidth(int contentsWidth, int captionTextWidth, int captionBarHeight, int screenWidth);

}  // namespace platform
