#pragma once
// Launching the selected entry of a list through the shell.

#include <array>
#include <string_view>

#include "platform/core/window/list_control.h"

class ResultsDialog;

// The texts for the shell's error results 0 to 32.
extern const std::array<std::string_view, 33> ShellErrorTexts;

// Launches the list's selected entry; owner owns the error box; under the
// Minimize option, windowToClose (may be null) is closed.
void LaunchSelectedFile(platform::ListControl& list, platform::WindowObject& owner,
                        ResultsDialog* windowToClose);
