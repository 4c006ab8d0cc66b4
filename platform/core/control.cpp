// Control objects: bound to a template control or created by the program.

#include "platform/core/control.h"

namespace platform {

Control::Control(WindowObject* parent, int id, ControlKind kind)
    : WindowObject(parent, ""), id_(id), kind_(kind) {}

Control::Control(WindowObject* parent, int id, ControlKind kind, std::string_view title,
                 unsigned style, int x, int y, int width, int height)
    : WindowObject(parent, ""),
      id_(id),
      kind_(kind),
      isCreated_(true),
      title_(title),
      style_(style),
      x_(x),
      y_(y),
      width_(width),
      height_(height) {}

}  // namespace platform
