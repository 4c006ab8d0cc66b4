#pragma once
// What assistive tools such as a screen reader get from the windows, through
// the accessibility interfaces that Qt serves on the desktop's accessibility
// bus: top-level windows as frames or dialogs, radio buttons as radio buttons
// whose action is a click, group boxes that label the radio buttons inside
// their frames, and names for the controls that show no text of their own.

#include <string_view>

class QWidget;

namespace platform {

// Puts these interfaces before Qt's own: once, after the application object
// exists and before the first window is made, since Qt keeps the first
// interface it makes for an object.
void InstallAccessibility();
// Makes a new top-level window read as a dialog or else as a frame, named by
// its caption. Called as soon as the widget exists, before anything asks.
void MarkTopLevelForAccessibility(QWidget& window, bool isDialog);
// Names a control of a template from the program's table of accessible
// names, when the table has a name for it.
void NameForAccessibility(QWidget& control, std::string_view templateName, int controlId);

}  // namespace platform
