#pragma once
// The control identifiers of the program's dialog templates. They are named
// and numbered once, in the header the resource script includes too.

#include "resources/control_ids.h"

// The id of extension box n (1 to MaxExtensions).
constexpr int ExtensionBoxId(int n) { return FirstExtensionBoxId + n - 1; }
