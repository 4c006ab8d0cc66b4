#pragma once
// Drives the program's windows in tests, in the program's own terms: click or
// double-click a control or list entry by id, type, press keys, read and
// answer message boxes, read captions and list contents. Works offscreen.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/window/window_services.h"
#include "platform/core/window/window_system.h"

namespace platform {

class WindowObject;

enum class Key { Enter, Escape, Tab, BackTab, Up, Down, Left, Right, Space, AltF, AltF4 };

namespace test_driver {

// The program's visible top-level windows, oldest first.
std::vector<WindowObject*> TopLevelWindows();
// The first visible top-level window with that caption, or null.
WindowObject* FindWindow(std::string_view caption);
// The window of the program that has the keyboard focus, and the focused control's id (0 none).
int FocusedControlId(const WindowObject& window);

// Clicks a push button, radio button or check box, as the mouse would.
void Click(WindowObject& window, int controlId);
// The keys held with a click.
enum class HeldKeys { None, Control };

// Selects an entry of a list box with a click.
void ClickListEntry(WindowObject& window, int controlId, int index, HeldKeys held = HeldKeys::None);
// Double-clicks an entry of a list box.
void DoubleClickListEntry(WindowObject& window, int controlId, int index);
// Gives a control the focus and types text into it, key by key.
void Type(WindowObject& window, int controlId, std::string_view text);
// Gives a control the focus, puts a text on the clipboard and pastes it with
// Ctrl+V at the control's caret.
void Paste(WindowObject& window, int controlId, std::string_view text);
// Drops a text onto a control, dragged from another program, behind the
// last character it shows.
void Drop(WindowObject& window, int controlId, std::string_view text);
// Sends a key to the control that has the focus in that window.
void PressKey(WindowObject& window, Key key);
// Closes a window as its system menu's Close does.
void CloseFromSystemMenu(WindowObject& window);

// The shown text of a control (edit, combo edit field, button title).
std::string ControlText(const WindowObject& window, int controlId);
// The entries of a list box or a combo box's list, as the program's bytes.
std::vector<std::string> ListEntries(const WindowObject& window, int controlId);
int SelectedIndex(const WindowObject& window, int controlId);
bool IsChecked(const WindowObject& window, int controlId);
std::string Caption(const WindowObject& window);
// The selected range of an edit control, as byte offsets.
std::pair<int, int> Selection(const WindowObject& window, int controlId);

// From now on, every message box is answered with OK as soon as it shows, and recorded.
void AnswerMessageBoxes();
// The message boxes answered since the last call, oldest first (what each showed).
std::vector<MessageBoxRecord> TakeMessageBoxes();
// Runs an action on the next modal dialog as soon as it runs (its id
// responses reachable through the dialog object passed in).
void WhenModal(std::function<void(WindowObject& dialog)> action);

// Processes pending window events and the after-dispatch work, without blocking.
void ProcessEvents();
// Runs an action from the message loop once it turns (inside Application::Run
// or a modal run), as an event from the user would arrive.
void Post(std::function<void()> action);
// How many beeps sounded since the start.
int BeepCount();

// The pointer shape that shows over a control (a response bound to
// WM_SETCURSOR keeps the arrow).
Cursor PointerShape(const WindowObject& window, int controlId);
// Whether a control, drawn now, shows a highlighted selection.
bool ShowsHighlight(const WindowObject& window, int controlId);
// The controls whose text does not fit inside them as drawn (ids, template order).
std::vector<int> ControlsWithClippedText(const WindowObject& window);
// Writes a picture of a window (controlId 0) or of one of its controls to a
// PNG file, as it would show now; false when there is nothing to draw.
bool SaveImage(const WindowObject& window, int controlId, const std::string& path);
// The window system's id of the window (the X window on X11), 0 for none.
unsigned long NativeWindowId(const WindowObject& window);
// Whether a window takes no input because a modal dialog that it owns runs.
bool IsBlockedByModal(const WindowObject& window);

}  // namespace test_driver
}  // namespace platform
