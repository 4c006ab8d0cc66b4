#pragma once
// Window-system services that take no window object of their own: message
// boxes, the beep, cursors and icons.

#include <string_view>

#include "platform/core/window/window_handles.h"

namespace platform {

class WindowObject;

// Shows a modal message box owned by `owner` (may be null) and returns when
// it is dismissed; MB_OK gives an OK button and no icon. Returns IDOK.
int MessageBox(const WindowObject* owner, std::string_view text, std::string_view caption,
               unsigned type);
// The standard beep.
void MessageBeep(unsigned type);
// A stock cursor (IDC_WAIT, IDC_ARROW, IDC_IBEAM).
Cursor LoadCursor(int cursorId);
// Makes a cursor current at once (also with no event processed meanwhile)
// and returns the cursor it replaces.
Cursor SetCursor(Cursor cursor);
// An icon of the program's resources by name; a missing name yields no icon.
Icon LoadIcon(std::string_view resourceName);
// How many beeps sounded in this process (for tests).
int BeepsSoFar();

}  // namespace platform
