#pragma once
// Icons and the display on Qt, and the seam through which the test driver
// answers message boxes.

#include <QIcon>
#include <QPixmap>
#include <functional>

#include "platform/core/window/window_services.h"
#include "platform/core/window/window_system.h"

class QMessageBox;
class QWidget;

namespace platform {

struct IconResource;

// The picture of an icon resource; null when its bytes are no icon.
QPixmap IconPixmap(const IconResource& icon);
QIcon ToQIcon(const Icon& icon);
// Sends what is queued for the display, and waits until it has been done, so
// that a change shows although no event is processed afterwards.
void FlushDisplay();

// Tells the window manager the frame of a window of a fixed size: a border,
// and a title, a close item and a minimise button as asked; never a sizing
// border or a maximise button. Nothing on a platform other than X11.
void SetFrameHints(QWidget& window, bool hasCaption, bool hasSystemMenu, bool hasMinimizeBox);
// Whether the window manager holds the window minimised (iconic) now, asked
// of the X server rather than of the events that tell Qt, which may still be
// on their way. False on a platform other than X11.
bool IsIconic(const QWidget& window);

// Called with every message box just before it runs.
void SetMessageBoxObserver(
    std::function<void(QMessageBox& box, const MessageBoxRecord& record)> observer);
// Hands a message box about to run to the observer, if one is set.
void ObserveMessageBox(QMessageBox& box, const MessageBoxRecord& record);

}  // namespace platform
