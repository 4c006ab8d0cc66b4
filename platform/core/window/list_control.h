#pragma once
// The operations that list boxes and combo boxes share (the combo box acting
// on its list). Indices count from 0; insertion by index never sorts.

#include <span>
#include <string>
#include <string_view>

#include "platform/core/window/control.h"

namespace platform {

class ListControl : public Control {
 public:
  using Control::Control;

  // Adds at the end, or sorted in when the list has the sort style; returns the index.
  int AddString(std::string_view text);
  // Inserts at an index (-1 appends); never sorts. Returns the index.
  int InsertString(std::string_view text, int index);
  // Deletes the entry at an index; returns the new count, or -1.
  int DeleteString(int index);
  int GetCount() const;
  // The entry at an index, or empty when there is none.
  std::string GetString(int index) const;
  // The entry at an index into a buffer (cut to fit); -1 when there is none.
  int GetString(int index, std::span<char> buffer) const;
  // Index of the selected entry, -1 when none.
  int GetSelIndex() const;
  // Selects an entry (a combo box also puts its text into its edit field).
  int SetSelIndex(int index);
  // Copies the selected entry into a buffer (cut to fit); -1 when none selected.
  int GetSelString(std::span<char> buffer) const;
};

class ListBox : public ListControl {
 public:
  ListBox(WindowObject* parent, int id);
};

class ComboBox : public ListControl {
 public:
  // A text length limits the edit field to that length minus one bytes.
  ComboBox(WindowObject* parent, int id, int textLength);

  // The edit field's text into a buffer; returns the length.
  int GetText(std::span<char> buffer) const;
  std::string GetText() const;
  void SetText(std::string_view text);

 protected:
  // The limit comes from the text length given when the object was bound.
  void WindowAttached(WindowPeer& window) override;

 private:
  int textLength_;
};

}  // namespace platform
