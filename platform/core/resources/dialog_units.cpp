// Dialog units to pixels on the fixed 10 x 20 pixel dialog base units.

#include <climits>
#include <cstdint>

#include "platform/core/resources/dialog_template.h"

namespace platform {

int DialogUnitsToPixels(int units) {
  // units * 10 / 4, rounded to nearest with halves away from zero, as MulDiv
  // rounds; the sign is taken off first so that -1 gives -3 as 1 gives 3.
  const std::int64_t product = static_cast<std::int64_t>(units) * 10;
  const std::int64_t magnitude = (product < 0 ? -product : product) + 2;
  const std::int64_t pixels = product < 0 ? -(magnitude / 4) : magnitude / 4;
  // Only units far beyond any template's 16 bits overflow; they saturate.
  if (pixels > INT_MAX) {
    return INT_MAX;
  }
  if (pixels < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(pixels);
}

PixelRect DialogRectToPixels(int x, int y, int width, int height) {
  return PixelRect{DialogUnitsToPixels(x), DialogUnitsToPixels(y), DialogUnitsToPixels(width),
                   DialogUnitsToPixels(height)};
}

}  // namespace platform
