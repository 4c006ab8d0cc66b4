#pragma once
// Where the program's bytes stand in the text a control shows: offsets in
// bytes against positions in shown (UTF-16) characters. Plain C++.

#include <string_view>

namespace platform {

// The shown position of a byte offset; an offset inside a character stands
// before it. A multi-line edit shows CR LF as one line break.
int ShownPosition(std::string_view bytes, int byteOffset, bool isMultiline);
// The byte offset at which the shown position begins (the end for positions past it).
int ByteOffsetOfPosition(std::string_view bytes, int position, bool isMultiline);

}  // namespace platform
