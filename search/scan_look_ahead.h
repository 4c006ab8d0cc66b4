#pragma once
// The look-ahead of one scan: what the platform's workers may ask ahead of
// it, taken from the main window on the GUI thread before the scan starts.

#include <memory>
#include <string_view>

#include "platform/core/lookahead/look_ahead.h"

class MainWindow;

// Starts the look-ahead for a scan of the current directory by the mode of
// NameMode, or returns null with one thread (the sequential scan).
std::unique_ptr<platform::LookAhead> StartScanLookAhead(const MainWindow& window,
                                                        std::string_view text);
