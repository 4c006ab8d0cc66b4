// The width of a message box.

#include "platform/core/window/message_box_size.h"

#include <algorithm>

namespace platform {

int MessageBoxWidth(int contentsWidth, int captionTextWidth, int captionBarHeight,
                    int screenWidth) {
  constexpr int FrameParts = 4;  // Icon, minimise, maximise, close.
  const int forCaption = captionTextWidth + (FrameParts + 1) * captionBarHeight;
  return std::min(std::max(contentsWidth, forCaption), screenWidth);
}

}  // namespace platform
