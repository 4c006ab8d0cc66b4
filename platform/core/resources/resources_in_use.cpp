// The resource set in use.

#include "platform/core/resources/resources_in_use.h"

#include "platform/core/resources/dialog_template.h"

namespace platform {
namespace {

// Borrowed, never freed here. Null means no replacement is set, and CurrentResources then asks
// ProgramResources on each call.
const ResourceSet* resourcesInUse = nullptr;

}  // namespace

const ResourceSet* CurrentResources(std::string* error) {
  if (resourcesInUse != nullptr) {
    return resourcesInUse;
  }
  return ProgramResources(error);
}

void UseResources(const ResourceSet* resources) { resourcesInUse = resources; }

}  // namespace platform
