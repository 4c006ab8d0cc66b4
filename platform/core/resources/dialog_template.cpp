// Looking up the templates and icons of a resource set by name.

#include "platform/core/resources/dialog_template.h"

#include "platform/core/resources/resource_script_lexer.h"

namespace platform {

const DialogTemplate* ResourceSet::FindDialog(std::string_view name) const {
  for (const DialogTemplate& dialog : dialogs) {
    if (SameResourceName(dialog.name, name)) {
      return &dialog;
    }
  }
  return nullptr;
}

const IconResource* ResourceSet::FindIcon(std::string_view name) const {
  for (const IconResource& icon : icons) {
    if (SameResourceName(icon.name, name)) {
      return &icon;
    }
  }
  return nullptr;
}

}  // namespace platform
