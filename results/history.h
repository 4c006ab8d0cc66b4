#pragma once
// The rule that keeps the directory history and the recent-files list.

#include <string_view>

#include "platform/core/window/list_control.h"

inline constexpr int MaxHistory = 10;

// Puts text at the top of the list, removes its earlier copies, drops the
// entry at index limit - 1 once the list holds limit entries, selects the top.
void AddToHistory(std::string_view text, platform::ListControl& list, int limit);
