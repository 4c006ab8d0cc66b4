// Byte offsets and shown positions of the program's texts.

#include "platform/core/window/shown_text.h"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

// One character of the program's bytes as the widget shows it: how many
// bytes it takes and how many UTF-16 units it shows as. Valid UTF-8 shows as
// its character; every byte of an invalid sequence shows as one replacement
// character (as QString::fromUtf8 decodes); a multi-line edit shows CR LF as
// one line break.
struct ShownUnit {
  std::size_t bytes;
  int units;
};

ShownUnit ShownUnitAt(std::string_view text, std::size_t i, bool isMultiline) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  if (isMultiline && lead == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
    return {2, 1};
  }
  if (lead < 0x80) {
    return {1, 1};
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // The range of the second byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      low = 0xA0;  // No overlong forms.
    }
    if (lead == 0xED) {
      high = 0x9F;  // No surrogates.
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      low = 0x90;
    }
    if (lead == 0xF4) {
      high = 0x8F;  // Nothing above U+10FFFF.
    }
  } else {
    return {1, 1};
  }
  if (i + length > text.size()) {
    return {1, 1};
  }
  if (byte(i + 1) < low || byte(i + 1) > high) {
    return {1, 1};
  }
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      return {1, 1};
    }
  }
  return {length, length == 4 ? 2 : 1};
}

}  // namespace

int ShownPosition(std::string_view bytes, int byteOffset, bool isMultiline) {
  const std::size_t limit = static_cast<std::size_t>(std::max(0, byteOffset));
  int position = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const ShownUnit unit = ShownUnitAt(bytes, i, isMultiline);
    if (i + unit.bytes > limit) {
      break;
    }
    i += unit.bytes;
    position += unit.units;
  }
  return position;
}

int ByteOffsetOfPosition(std::string_view bytes, int position, bool isMultiline) {
  int shown = 0;
  std::size_t i = 0;
  while (i < bytes.size() && shown < position) {
    const ShownUnit unit = ShownUnitAt(bytes, i, isMultiline);
    i += unit.bytes;
    shown += unit.units;
  }
  return static_cast<int>(i);
}

}  // namespace platform
