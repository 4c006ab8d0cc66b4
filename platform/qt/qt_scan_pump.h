#pragma once
// Keeps the windows alive while a scan holds the GUI thread: each turn of
// the scan's pulse repaints them and answers the desktop's pings, while the
// user's input waits in Qt's queues for the loop, and a request to close a
// window waits until the loop runs again.

namespace platform {

// Installs the pump as the GUI thread's pulse; called once Qt has started.
void InstallScanPump();

}  // namespace platform
