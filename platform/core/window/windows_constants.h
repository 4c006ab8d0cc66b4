#pragma once
// Window-system numbers the program and the platform share. They keep the
// window system's own values; the style bits live in resources/window_styles.h.

#include "resources/window_styles.h"

namespace platform {

// Messages.
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_SETCURSOR = 0x0020;
inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;

// Notification codes carried by WM_COMMAND.
inline constexpr int BN_CLICKED = 0;
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;
inline constexpr int CBN_SELCHANGE = 1;

// Command identifiers of the dialog manager.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Message box types.
inline constexpr unsigned MB_OK = 0;

// Check states.
inline constexpr int BF_UNCHECKED = 0;
inline constexpr int BF_CHECKED = 1;

// List results.
inline constexpr int LB_ERR = -1;
inline constexpr int CB_ERR = -1;

// Stock cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;

// Window-class styles.
inline constexpr unsigned CS_VREDRAW = 0x0001;
inline constexpr unsigned CS_HREDRAW = 0x0002;

// System colours.
inline constexpr int COLOR_WINDOW = 5;

// Extra window bytes that the dialog manager keeps per dialog window.
inline constexpr int DLGWINDOWEXTRA = 30;

}  // namespace platform
