#pragma once
// The Qt side of the window services, and the seams the test driver uses.

#include <QIcon>
#include <QPixmap>
#include <functional>

#include "platform/core/dialog_template.h"
#include "platform/core/window_services.h"
#include "platform/testing/test_driver.h"

class QMessageBox;

namespace platform {

class Dialog;

// The picture of an icon resource; null when its bytes are no icon.
QPixmap IconPixmap(const IconResource& icon);
QIcon ToQIcon(const Icon& icon);
// Sends what is queued for the display, and waits until it has been done, so
// that a change shows although no event is processed afterwards.
void FlushDisplay();

// Called with every message box just before it runs.
void SetMessageBoxObserver(
    std::function<void(QMessageBox& box, const MessageBoxRecord& record)> observer);
// Called with every modal dialog once it shows, before its run starts.
void SetModalObserver(std::function<void(Dialog& dialog)> observer);
void NoteModalRun(Dialog& dialog);
// How many beeps sounded in this process.
int BeepsSoFar();

}  // namespace platform
