#pragma once
// The window-system side of a window object, as the object model sees it.
// Plain C++: the object model calls these; the Qt side implements them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/window/dialog_navigation.h"
#include "platform/core/window/windows_constants.h"

namespace platform {

class WindowObject;

class WindowPeer {
 public:
  virtual ~WindowPeer() = default;

  // Caption of a window, text of a control, as the program's bytes.
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetText() const = 0;
  virtual void Show(int showCommand) = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetFocus() = 0;
  // Hides the window at once and lets it go; the object no longer reaches it
  // and the window-system side is deleted once no dispatch is under way.
  virtual void Release() = 0;

  // Buttons: the check state shown.
  virtual void SetCheck(int /*state*/) {}
  virtual int GetCheck() const { return BF_UNCHECKED; }

  // Edits and combo-box edit fields; offsets count bytes.
  virtual void SetTextLimit(int /*bytes*/) {}
  virtual void SetSelection(int /*start*/, int /*end*/) {}
  virtual std::pair<int, int> GetSelection() const { return {0, 0}; }
  virtual void ReplaceSelection(std::string_view /*text*/) {}

  // Lists (a combo box acting on its list).
  virtual int AddString(std::string_view /*text*/) { return LB_ERR; }
  virtual int InsertString(std::string_view /*text*/, int /*index*/) { return LB_ERR; }
  virtual int DeleteString(int /*index*/) { return LB_ERR; }
  virtual int GetCount() const { return 0; }
  virtual std::optional<std::string> GetString(int /*index*/) const { return std::nullopt; }
  virtual int GetSelIndex() const { return LB_ERR; }
  virtual int SetSelIndex(int /*index*/) { return LB_ERR; }

  // Windows: links a control object to its template control (by id) or
  // creates the window of a program-created control; null when impossible.
  virtual WindowPeer* AttachControl(WindowObject& /*control*/) { return nullptr; }
  // Windows: the dialog manager's view of the controls, in template order.
  virtual std::vector<NavigationControl> NavigationView() const { return {}; }
  // Windows: moves the focus to the control at an index of that view as Tab
  // does (an edit field's whole text is selected).
  virtual void FocusControlAt(std::size_t /*index*/) {}
};

}  // namespace platform
