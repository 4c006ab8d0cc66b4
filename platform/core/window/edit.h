#pragma once
// Edit controls. Texts are the program's bytes; a text length given when
// binding limits the text to that length minus one bytes.

#include <span>
#include <string>
#include <string_view>

#include "platform/core/window/control.h"

namespace platform {

class Edit : public Control {
 public:
  Edit(WindowObject* parent, int id, int textLength);

  // Copies the text into a buffer, cut to size - 1 bytes and NUL-terminated;
  // returns the length copied.
  int GetText(std::span<char> buffer) const;
  std::string GetText() const;
  void SetText(std::string_view text);
  int GetTextLength() const;
  // EM_SETSEL: selects the bytes from start to end.
  void SetSelection(int start, int end);
  // EM_REPLACESEL: replaces the selection (inserts at the caret when empty).
  void ReplaceSelection(std::string_view text);

 protected:
  // The limit comes from the text length given when the object was bound.
  void WindowAttached(WindowPeer& window) override;

 private:
  int textLength_;
};

}  // namespace platform
