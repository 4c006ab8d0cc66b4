#pragma once
// The base of control objects: bound by id to a template control, or created
// by the program with an id, a title and a pixel rectangle.

#include <string>
#include <string_view>

#include "platform/core/window/window_object.h"

namespace platform {

enum class ControlKind { Button, RadioButton, CheckBox, Edit, ListBox, ComboBox, Static };

class Control : public WindowObject {
 public:
  // Bound to the template control `id` of the parent's template.
  Control(WindowObject* parent, int id, ControlKind kind);
  // Created by the program: its window is made when the parent is set up.
  Control(WindowObject* parent, int id, ControlKind kind, std::string_view title, unsigned style,
          int x, int y, int width, int height);

  int ControlId() const override { return id_; }
  ControlKind Kind() const { return kind_; }
  // Whether the program created it (rather than bound it to the template).
  bool IsCreatedByProgram() const { return isCreated_; }
  const std::string& CreatedTitle() const { return title_; }
  unsigned CreatedStyle() const { return style_; }
  int CreatedX() const { return x_; }
  int CreatedY() const { return y_; }
  int CreatedWidth() const { return width_; }
  int CreatedHeight() const { return height_; }

  // Links the control to its window in the parent's window: its template
  // control, or a window made for a program-created control.
  void SetupInParentWindow(WindowPeer& parentWindow) final;
  // A control's window is part of the parent's and goes with it.
  void ParentWindowGoing() final;

 protected:
  // A kind's part once its window is attached (a text limit, the check
  // state); the base does nothing.
  virtual void WindowAttached(WindowPeer& window);

 private:
  int id_;
  ControlKind kind_;
  bool isCreated_ = false;
  std::string title_;
  unsigned style_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

// The peer of the window that owns what `object` shows: the first window
// (not a control) with a window, from `object` up its parents; null for none.
WindowPeer* OwnerWindowPeer(const WindowObject* object);

}  // namespace platform
