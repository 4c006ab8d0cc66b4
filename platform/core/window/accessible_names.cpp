// The program's table of accessible names.

#include "platform/core/window/accessible_names.h"

#include "platform/core/posix/ascii.h"

namespace platform {
namespace {

// Keeps one process-wide view of the caller's table; a second call replaces the first table, and
// lookups scan in order, so the earlier of two matching entries wins.
std::span<const AccessibleName> namesInUse;

}  // namespace

void UseAccessibleNames(std::span<const AccessibleName> names) { namesInUse = names; }

std::string_view AccessibleNameOf(std::string_view templateName, int controlId) {
  for (const AccessibleName& entry : namesInUse) {
    if (entry.controlId == controlId && EqualIgnoringAsciiCase(entry.templateName, templateName)) {
      return entry.name;
    }
  }
  return {};
}

}  // namespace platform
