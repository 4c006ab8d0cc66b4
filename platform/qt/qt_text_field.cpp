// The text field's bytes, limit and selection, whatever its widget.

#include "platform/qt/qt_text_field.h"

#include <QByteArray>
#include <algorithm>

#include "platform/core/window/shown_text.h"

namespace platform {
namespace {

QByteArray ToBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The length of the character (one or two UTF-16 units) that starts at `at`.
qsizetype CharacterLength(const QString& text, qsizetype at) {
  // A surrogate without its partner counts as one unit, so a walk over broken text still moves on.
  return (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
}

// Cuts a text to at most `room` bytes without splitting a UTF-8 sequence.
std::string_view CutToRoom(std::string_view text, std::size_t room) {
  if (text.size() <= room) {
    return text;
  }
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return text.substr(0, cut);
}

}  // namespace

qsizetype QtTextField::ProgramBytes(QStringView shown, Lines lines) {
  qsizetype bytes = shown.toUtf8().size();
  if (lines == Lines::Many) {
    bytes += shown.count(u'\n');
  }
  return bytes;
}

std::pair<qsizetype, qsizetype> QtTextField::ChangedRange(const QString& before,
                                                          const QString& after,
                                                          qsizetype endAtMost) {
  qsizetype start = 0;
  while (start < before.size() && start < endAtMost && before[start] == after[start]) {
    ++start;
  }
  // Never start inside a character.
  if (start > 0 && start < after.size() && after[start].isLowSurrogate()) {
    --start;
  }
  qsizetype tail = 0;
  while (tail < before.size() - start && tail < after.size() - start &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  return {start, after.size() - tail};
}

qsizetype QtTextField::FittingEnd(const QString& text, qsizetype start, qsizetype end,
                                  qsizetype room, Lines lines) {
  qsizetype fit = start;
  qsizetype used = 0;
  while (fit < end) {
    const qsizetype length = CharacterLength(text, fit);
    const qsizetype bytes = ProgramBytes(QStringView(text).mid(fit, length), lines);
    if (used + bytes > room) {
      break;
    }
    used += bytes;
    fit += length;
  }
  return fit;
}

QString QtTextField::DisplayForm(std::string_view bytes) const {
  QString shown = QString::fromUtf8(ToBytes(bytes));
  if (IsMultiline()) {
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  return shown;
}

void QtTextField::SetBytes(const std::string& bytes) {
  bytes_ = bytes;
  ReplaceShownText(DisplayForm(bytes));
  // Read back from the widget rather than from DisplayForm, so that GetText recognises the text as
  // unedited even if the widget changed it while taking it.
  shownForm_ = ShownText();
}

void QtTextField::TakeShownAs(std::string bytes) {
  bytes_ = std::move(bytes);
  shownForm_ = ShownText();
}

std::string QtTextField::GetText() const {
  const QString shown = ShownText();
  if (shown == shownForm_) {
    return bytes_;
  }
  const QByteArray utf8 = shown.toUtf8();
  std::string typed(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (!IsMultiline()) {
    return typed;
  }
  // Lines end in CR LF in the program's texts.
  std::string withReturns;
  for (char c : typed) {
    if (c == '\n') {
      withReturns += '\r';
    }
    withReturns += c;
  }
  return withReturns;
}

void QtTextField::SetLimit(int bytes) { limit_ = std::max(0, bytes); }

void QtTextField::SetSelection(int start, int end) {
  const std::string bytes = GetText();
  const int length = static_cast<int>(bytes.size());
  if (end < 0 || end > length) {
    end = length;
  }
  if (start < 0) {
    ClearShownSelection();
    return;
  }
  start = std::min(start, length);
  SelectShown(ShownPosition(bytes, start, IsMultiline()), ShownPosition(bytes, end, IsMultiline()));
}

std::pair<int, int> QtTextField::GetSelection() const {
  const std::string bytes = GetText();
  const auto [from, to] = ShownSelection();
  return {ByteOffsetOfPosition(bytes, from, IsMultiline()),
          ByteOffsetOfPosition(bytes, to, IsMultiline())};
}

void QtTextField::ReplaceSelection(std::string_view text) {
  const std::string bytes = GetText();
  const auto [start, end] = GetSelection();
  std::size_t room = std::string::npos;
  if (limit_ > 0) {
    // Only the bytes outside the selection use up the limit: with limit 10, 8 bytes and 3 of them
    // selected, 5 are kept and 5 may come in. If the kept bytes already reach the limit, the
    // selection is removed and nothing is inserted.
    const std::size_t kept = bytes.size() - static_cast<std::size_t>(end - start);
    room = kept >= static_cast<std::size_t>(limit_) ? 0 : static_cast<std::size_t>(limit_) - kept;
  }
  const std::string_view inserted = CutToRoom(text, room);
  std::string result = bytes.substr(0, static_cast<std::size_t>(start));
  result += inserted;
  result += bytes.substr(static_cast<std::size_t>(end));
  SetBytes(result);
  // SetBytes has replaced the whole shown text, so the caret must be placed after it, at the end
  // of what was inserted.
  PlaceCaret(ShownPosition(result, start + static_cast<int>(inserted.size()), IsMultiline()));
}

}  // namespace platform
