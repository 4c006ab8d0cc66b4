#pragma once
// What a screen reader calls the controls of seekpad.rc's templates that show
// no text of their own: fields, lists, an untitled frame, the icon. Not read
// by the resource compiler: the program hands this table to the platform.

#include <array>

#include "platform/core/window/accessible_names.h"
#include "resources/control_ids.h"

inline constexpr std::array<platform::AccessibleName, 7> AccessibleNames = {{
    {"MAIN", SearchTextId, "Search text"},
    {"MAIN", DirectoryComboId, "Start directory"},
    {"MAIN", RecentFindsId, "Recently launched files"},
    {"MAIN", ExtensionGroupId, "Extensions"},
    {"FINDLIST", ResultsListId, "Found files"},
    {"ABOUTDIALOG", AboutTextId, "About text"},
    {"ABOUTDIALOG", AboutIconId, "Seekpad icon"},
}};
