// Looking up the templates and icons of a resource set by name.

#include "platform/core/resources/dialog_template.h"

#include "platform/core/resources/resource_script_lexer.h"

namespace platform {
namespace {

// The first resource of that name, in any case, or null.
template <typename Resource>
const Resource* FindNamed(const std::vector<Resource>& resources, std::string_view name) {
  for (const Resource& resource : resources) {
    if (SameResourceName(resource.name, name)) {
      return &resource;
    }
  }
  return nullptr;
}

}  // namespace

const DialogTemplate* ResourceSet::FindDialog(std::string_view name) const {
  return FindNamed(dialogs, name);
}

const IconResource* ResourceSet::FindIcon(std::string_view name) const {
  return FindNamed(icons, name);
}

}  // namespace platform
