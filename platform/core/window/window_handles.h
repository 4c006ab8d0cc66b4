#pragma once
// The cursors and icons that the window services give out and take back.

namespace platform {

struct IconResource;

// A cursor shape.
enum class Cursor { Arrow, Wait, IBeam };

// An icon loaded from the program's resources; empty when the name is missing.
struct Icon {
  const IconResource* resource = nullptr;
  explicit operator bool() const { return resource != nullptr; }
};

}  // namespace platform
