// Byte offsets against shown positions: the mapping agrees with the way Qt
// decodes the program's bytes for display, valid UTF-8 or not.

#include "platform/core/window/shown_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

namespace platform {
namespace {

QString Shown(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TEST(ShownText, AgreesWithQtsDecodingOfEveryPrefix) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  const Case cases[] = {
      {"ASCII", "C:\\DOCS\\MEMO.TXT"},
      {"two- and three-byte letters", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
      {"a letter outside the basic plane", "a\xf0\x9f\x98\x80z"},
      {"Latin-1 bytes", "Caf\xe9 na\xefve"},
      {"a truncated sequence before ASCII",
       "\xe2\x82"
       "A"},
      {"a truncated sequence at the end", "ab\xf0\x9f\x98"},
      {"overlong and surrogate forms", "\xc0\x80\xed\xa0\x80\xe0\x80\x80"},
      {"lone continuation bytes", "\x80\xbfx"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QString whole = Shown(c.bytes);
    const int size = static_cast<int>(c.bytes.size());
    EXPECT_EQ(ShownPosition(c.bytes, size, false), whole.size());
    for (int position = 0; position <= whole.size(); ++position) {
      const int offset = ByteOffsetOfPosition(c.bytes, position, false);
      // Inside a surrogate pair no byte offset exists: it maps past the pair.
      if (position > 0 && whole[position - 1].isHighSurrogate()) {
        continue;
      }
      EXPECT_EQ(Shown(std::string_view(c.bytes).substr(0, offset)), whole.left(position))
          << "position " << position;
      EXPECT_EQ(ShownPosition(c.bytes, offset, false), position);
    }
    // An offset inside a letter stands before it.
    for (int offset = 0; offset <= size; ++offset) {
      EXPECT_LE(ByteOffsetOfPosition(c.bytes, ShownPosition(c.bytes, offset, false), false),
                offset);
    }
  }
}

TEST(ShownText, AMultiLineEditShowsCarriageReturnLineFeedAsOneBreak) {
  const std::string text = "one\r\n\r\ntwo";
  EXPECT_EQ(ShownPosition(text, static_cast<int>(text.size()), true), 8);
  EXPECT_EQ(ShownPosition(text, 4, true), 3) << "between CR and LF is before the break";
  EXPECT_EQ(ByteOffsetOfPosition(text, 4, true), 5);
  EXPECT_EQ(ByteOffsetOfPosition(text, 5, true), 7);
  // A lone CR, or one in a single-line field, is a character of its own.
  EXPECT_EQ(ShownPosition("a\rb", 3, true), 3);
  EXPECT_EQ(ShownPosition(text, static_cast<int>(text.size()), false), 10);
}

}  // namespace
}  // namespace platform
