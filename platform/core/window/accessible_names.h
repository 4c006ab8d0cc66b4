#pragma once
// The names that assistive tools (a screen reader) give the controls that
// show no text of their own, keyed by template and control id. The program
// hands its table over; the window system reads it when it makes a window.

#include <span>
#include <string_view>

namespace platform {

// One control's name: the template it belongs to, its id and what it is called.
struct AccessibleName {
  std::string_view templateName;
  int controlId = 0;
  std::string_view name;
};

// Takes the names the program's templates use. The table is not copied: it
// must outlive every window (a static table).
void UseAccessibleNames(std::span<const AccessibleName> names);
// The name of a template's control (template names compared as resource names
// are, whatever the case of their ASCII letters), or empty for none.
std::string_view AccessibleNameOf(std::string_view templateName, int controlId);

}  // namespace platform
