#pragma once
// The names by which the program's resources and windows are known, handed
// to the platform at start-up.

#include <array>
#include <string_view>

#include "platform/core/resources/dialog_template.h"

// The templates and the icon that the program loads from its script.
inline constexpr std::array<std::string_view, 4> RequiredDialogs = {"MAIN", "FINDLIST",
                                                                    "OPTIONSDIALOG", "ABOUTDIALOG"};
inline constexpr std::array<std::string_view, 1> RequiredIcons = {"MINIMIZE1"};
// The embedded resource script and what start-up requires of it.
inline constexpr platform::ProgramResourceNames SeekpadResources{"seekpad.rc", RequiredDialogs,
                                                                 RequiredIcons};
// The window class of a dialog window that does not name one of its own.
inline constexpr std::string_view SeekpadDialogWindowClass = "SeekpadDialogWindow";
