#pragma once
// What assistive tools such as a screen reader get from the windows, through
// the accessibility interfaces that Qt serves on the desktop's accessibility
// bus: top-level windows as frames or dialogs, radio buttons as radio buttons
// whose action is a click, group boxes that label the radio buttons inside
// their frames, and names for the controls that show no text of their own.

namespace platform {

class QtWindowPeer;

// Puts these interfaces before Qt's own: once, after the application object
// exists and before the first window is made, since Qt keeps the first
// interface it makes for an object.
void InstallAccessibility();
// Names a new window's controls from the program's table of accessible names.
void NameControlsForAccessibility(const QtWindowPeer& window);

}  // namespace platform
