// Edit controls.

#include "platform/core/window/edit.h"

#include "platform/core/posix/text_buffer.h"
#include "platform/core/window/window_peer.h"

namespace platform {

// Forwards text and selection calls to the window's peer. While there is no peer, reads give an
// empty text and writes are dropped, not kept for later.
Edit::Edit(WindowObject* parent, int id, int textLength)
    : Control(parent, id, ControlKind::Edit), textLength_(textLength) {}

// The byte taken off leaves room for the terminating NUL: a text length of 21 limits the text to
// 20 bytes.
void Edit::WindowAttached(WindowPeer& window) { window.SetTextLimit(textLength_ - 1); }

int Edit::GetText(std::span<char> buffer) const { return CopyToBuffer(GetText(), buffer); }

std::string Edit::GetText() const { return Peer() != nullptr ? Peer()->GetText() : std::string(); }

void Edit::SetText(std::string_view text) {
  if (Peer() != nullptr) {
    Peer()->SetText(text);
  }
}

int Edit::GetTextLength() const { return static_cast<int>(GetText().size()); }

void Edit::SetSelection(int start, int end) {
  if (Peer() != nullptr) {
    Peer()->SetSelection(start, end);
  }
}

void Edit::ReplaceSelection(std::string_view text) {
  if (Peer() != nullptr) {
    Peer()->ReplaceSelection(text);
  }
}

}  // namespace platform
