// List boxes and combo boxes.

#include "platform/core/window/list_control.h"

#include "platform/core/posix/text_buffer.h"
#include "platform/core/window/window_peer.h"
#include "platform/core/window/windows_constants.h"

namespace platform {

// Passes list and edit-field operations on to the window's peer, keeping no entries or selection
// here. Without a peer, calls that return an index or a new count give LB_ERR, GetCount gives 0,
// texts come back empty and SetText does nothing.
int ListControl::AddString(std::string_view text) {
  return Peer() != nullptr ? Peer()->AddString(text) : LB_ERR;
}

int ListControl::InsertString(std::string_view text, int index) {
  return Peer() != nullptr ? Peer()->InsertString(text, index) : LB_ERR;
}

int ListControl::DeleteString(int index) {
  return Peer() != nullptr ? Peer()->DeleteString(index) : LB_ERR;
}

int ListControl::GetCount() const { return Peer() != nullptr ? Peer()->GetCount() : 0; }

// A missing entry and one with empty text both come back as an empty string; the buffer overload
// tells them apart by answering LB_ERR for the missing one.
std::string ListControl::GetString(int index) const {
  if (Peer() == nullptr) {
    return {};
  }
  return Peer()->GetString(index).value_or(std::string());
}

int ListControl::GetString(int index, std::span<char> buffer) const {
  if (Peer() == nullptr) {
    return LB_ERR;
  }
  const std::optional<std::string> text = Peer()->GetString(index);
  if (!text) {
    return LB_ERR;
  }
  return CopyToBuffer(*text, buffer);
}

int ListControl::GetSelIndex() const { return Peer() != nullptr ? Peer()->GetSelIndex() : LB_ERR; }

int ListControl::SetSelIndex(int index) {
  return Peer() != nullptr ? Peer()->SetSelIndex(index) : LB_ERR;
}

int ListControl::GetSelString(std::span<char> buffer) const {
  const int index = GetSelIndex();
  // Covers a missing peer as well as no selection, since GetSelIndex answers LB_ERR, which is
  // negative, without a peer.
  if (index < 0) {
    return LB_ERR;
  }
  return GetString(index, buffer);
}

ListBox::ListBox(WindowObject* parent, int id) : ListControl(parent, id, ControlKind::ListBox) {}

ComboBox::ComboBox(WindowObject* parent, int id, int textLength)
    : ListControl(parent, id, ControlKind::ComboBox), textLength_(textLength) {}

// A text length of 41 gives a limit of 40 bytes, so the text and its NUL fit a 41-byte buffer.
void ComboBox::WindowAttached(WindowPeer& window) { window.SetTextLimit(textLength_ - 1); }

int ComboBox::GetText(std::span<char> buffer) const { return CopyToBuffer(GetText(), buffer); }

std::string ComboBox::GetText() const {
  return Peer() != nullptr ? Peer()->GetText() : std::string();
}

void ComboBox::SetText(std::string_view text) {
  if (Peer() != nullptr) {
    Peer()->SetText(text);
  }
}

}  // namespace platform
