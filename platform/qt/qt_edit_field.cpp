// Text fields on the Qt side: the program's bytes against the shown text.

#include "platform/qt/qt_edit_field.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>

#include "platform/core/shown_text.h"
#include "platform/core/windows_constants.h"

namespace platform {
namespace {

// Refuses edits that would not fit the field; the field decides.
class FieldValidator : public QValidator {
 public:
  FieldValidator(QtEditField& field, QObject* parent) : QValidator(parent), field_(&field) {}
  State validate(QString& input, int& cursor) const override {
    // What the program or the combo box's list puts in stands as it is.
    if (field_ == nullptr || !field_->IsUserInsertion() || field_->TextFits(input)) {
      return Acceptable;
    }
    return field_->CutInsertionToFit(input, cursor) ? Acceptable : Invalid;
  }

 private:
  QPointer<QtEditField> field_;
};

QByteArray ToBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The length in the program's bytes of a shown text: UTF-8, with a multi-line
// field's line breaks as CR LF.
qsizetype ProgramBytes(QStringView shown, bool isMultiline) {
  qsizetype bytes = shown.toUtf8().size();
  if (isMultiline) bytes += shown.count(u'\n');
  return bytes;
}

// The length of the character (one or two UTF-16 units) that starts at `at`.
qsizetype CharacterLength(const QString& text, qsizetype at) {
  return (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
}

// The place where the change from `before` to `after` begins, and its end in
// `after`: the longest beginning and, after it, the longest end they share.
std::pair<qsizetype, qsizetype> ChangedRange(const QString& before, const QString& after,
                                             qsizetype endAtMost) {
  qsizetype start = 0;
  while (start < before.size() && start < endAtMost && before[start] == after[start]) ++start;
  // Never start inside a character.
  if (start > 0 && start < after.size() && after[start].isLowSurrogate()) --start;
  qsizetype tail = 0;
  while (tail < before.size() - start && tail < after.size() - start &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  return {start, after.size() - tail};
}

// How much of text[start, end) fits in `room` bytes, counted in whole characters.
qsizetype FittingEnd(const QString& text, qsizetype start, qsizetype end, qsizetype room,
                     bool isMultiline) {
  qsizetype fit = start;
  qsizetype used = 0;
  while (fit < end) {
    const qsizetype length = CharacterLength(text, fit);
    const qsizetype bytes = ProgramBytes(QStringView(text).mid(fit, length), isMultiline);
    if (used + bytes > room) break;
    used += bytes;
    fit += length;
  }
  return fit;
}

// Cuts a text to at most `room` bytes without splitting a UTF-8 sequence.
std::string_view CutToRoom(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

QtEditField::QtEditField(QLineEdit* line, bool scrolls) : line_(line), scrolls_(scrolls) {
  // The field's menu would paste past the limit, and the window system's
  // edit fields have none.
  line_->setContextMenuPolicy(Qt::NoContextMenu);
  line_->setMaxLength(32767);
  line_->setValidator(new FieldValidator(*this, line_));
  connect(line_, &QLineEdit::textChanged, this,
          [this](const QString& text) { acceptedText_ = text; });
}

QtEditField::QtEditField(QPlainTextEdit* text) : text_(text) {
  // A multi-line field has no validator: whatever way a text came in, what
  // does not fit is cut once it is there.
  connect(text_, &QPlainTextEdit::textChanged, this, [this] { CutMultilineInsertionToFit(); });
}

bool QtEditField::IsReadOnly() const {
  return line_ != nullptr ? line_->isReadOnly() : text_->isReadOnly();
}

bool QtEditField::FilterInsertion(QObject* watched, QEvent* event) {
  if (line_ == nullptr || isUserInsertion_) return false;
  if (watched != line_ && watched != line_->parentWidget()) return false;
  // Only these events put the user's text in; deleting, undoing and a list
  // entry chosen with the keyboard, which also change the field, are let through.
  bool inserts = false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      inserts =
          key->matches(QKeySequence::Paste) || (!key->text().isEmpty() && key->text()[0].isPrint());
      break;
    }
    case QEvent::MouseButtonRelease:
      inserts = static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
      break;
    default:
      inserts = true;
      break;
  }
  if (!inserts) return false;
  // Windows are deleted only once the dispatch is over: the field outlives the event.
  isUserInsertion_ = true;
  watched->event(event);
  isUserInsertion_ = false;
  return true;
}

QString QtEditField::DisplayForm(std::string_view bytes) const {
  QString shown = QString::fromUtf8(ToBytes(bytes));
  if (text_ != nullptr) shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QString QtEditField::ShownText() const {
  return text_ != nullptr ? text_->toPlainText() : line_->text();
}

void QtEditField::SetBytes(const std::string& bytes) {
  // What the program sets replaces a selection kept from an earlier focus.
  savedSelection_.reset();
  bytes_ = bytes;
  isProgramChange_ = true;
  if (text_ != nullptr) {
    text_->setPlainText(DisplayForm(bytes));
  } else {
    line_->setText(DisplayForm(bytes));
  }
  isProgramChange_ = false;
  shownForm_ = ShownText();
}

void QtEditField::ShowAs(const QString& shown, std::string bytes) {
  ShowAgain(shown);
  TakeShownAs(std::move(bytes));
}

void QtEditField::ShowAgain(const QString& shown) {
  isProgramChange_ = true;
  line_->setText(shown);
  isProgramChange_ = false;
}

void QtEditField::TakeShownAs(std::string bytes) {
  bytes_ = std::move(bytes);
  shownForm_ = ShownText();
}

std::string QtEditField::GetText() const {
  const QString shown = ShownText();
  if (shown == shownForm_) return bytes_;
  const QByteArray utf8 = shown.toUtf8();
  std::string typed(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (text_ != nullptr) {
    // Lines end in CR LF in the program's texts.
    std::string withReturns;
    for (char c : typed) {
      if (c == '\n') withReturns += '\r';
      withReturns += c;
    }
    return withReturns;
  }
  return typed;
}

void QtEditField::SetLimit(int bytes) { limit_ = std::max(0, bytes); }

int QtEditField::ByteToPosition(const std::string& bytes, int byteOffset) const {
  return ShownPosition(bytes, byteOffset, text_ != nullptr);
}

int QtEditField::PositionToByte(const std::string& bytes, int position) const {
  return ByteOffsetOfPosition(bytes, position, text_ != nullptr);
}

bool QtEditField::TextFits(const QString& text) const {
  if (line_ == nullptr) return true;
  // The validator runs with the new text already in the field: compare with
  // the text it held before.
  const QString& current = acceptedText_;
  const qsizetype bytes = text.toUtf8().size();
  // A text the program put in may exceed the field; shortening it is allowed.
  const bool isShorter = bytes <= current.toUtf8().size();
  if (limit_ > 0 && bytes > limit_ && !isShorter) return false;
  if (scrolls_) return true;
  QStyleOptionFrame option;
  option.initFrom(line_);
  option.rect = line_->rect();
  option.lineWidth = line_->hasFrame()
                         ? line_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line_)
                         : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  QRect contents = line_->style()->subElementRect(QStyle::SE_LineEditContents, &option, line_);
  const QMargins margins = line_->textMargins();
  // QLineEdit keeps two pixels on either side and one for the caret.
  const qreal room = contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
  const QFontMetricsF metrics(line_->font());
  const qreal width = metrics.horizontalAdvance(text);
  if (width <= room) return true;
  return isShorter && width <= metrics.horizontalAdvance(current);
}

bool QtEditField::CutInsertionToFit(QString& text, int& cursor) const {
  if (line_ == nullptr) return false;
  const QString& before = acceptedText_;
  if (cursor < 0 || cursor > text.size()) return false;
  // What was inserted ends at the cursor; what follows it was there before.
  const qsizetype tail = text.size() - cursor;
  if (tail > before.size()) return false;
  const qsizetype start =
      ChangedRange(before, text, std::min<qsizetype>(cursor, before.size() - tail)).first;
  // First what fits the byte limit, then, stepping back, what fits the width.
  qsizetype end = cursor;
  if (limit_ > 0) {
    const qsizetype kept = ProgramBytes(QStringView(text).left(start), false) +
                           ProgramBytes(QStringView(text).mid(cursor), false);
    end = kept >= limit_ ? start : FittingEnd(text, start, cursor, limit_ - kept, false);
  }
  while (end > start) {
    const QString candidate = text.left(end) + text.mid(cursor);
    if (TextFits(candidate)) {
      text = candidate;
      cursor = static_cast<int>(end);
      return true;
    }
    --end;
    if (end > start && text[end].isLowSurrogate()) --end;
  }
  return false;
}

void QtEditField::CutMultilineInsertionToFit() {
  const QString before = acceptedText_;
  acceptedText_ = text_->toPlainText();
  if (isProgramChange_ || limit_ <= 0) return;
  const QString& now = acceptedText_;
  const qsizetype bytes = ProgramBytes(now, true);
  // A change that does not lengthen the text is let through, even past the
  // limit (a text the program put in).
  if (bytes <= limit_ || bytes <= ProgramBytes(before, true)) return;
  const auto [start, end] = ChangedRange(before, now, now.size());
  const qsizetype kept = ProgramBytes(QStringView(now).left(start), true) +
                         ProgramBytes(QStringView(now).mid(end), true);
  const qsizetype fit = kept >= limit_ ? start : FittingEnd(now, start, end, limit_ - kept, true);
  // The cut belongs to the change: one undo takes back both.
  QTextCursor cut(text_->document());
  cut.setPosition(static_cast<int>(fit));
  cut.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
  cut.joinPreviousEditBlock();
  cut.removeSelectedText();
  cut.endEditBlock();
}

void QtEditField::SetSelection(int start, int end) {
  savedSelection_.reset();
  const std::string bytes = GetText();
  const int length = static_cast<int>(bytes.size());
  if (end < 0 || end > length) end = length;
  if (line_ != nullptr) {
    if (start < 0) {
      line_->deselect();
      return;
    }
    start = std::min(start, length);
    const int from = ByteToPosition(bytes, start);
    const int to = ByteToPosition(bytes, end);
    line_->setSelection(from, to - from);
  } else {
    QTextCursor cursor = text_->textCursor();
    if (start < 0) {
      cursor.clearSelection();
    } else {
      start = std::min(start, length);
      cursor.setPosition(ByteToPosition(bytes, start));
      cursor.setPosition(ByteToPosition(bytes, end), QTextCursor::KeepAnchor);
    }
    text_->setTextCursor(cursor);
  }
}

std::pair<int, int> QtEditField::GetSelection() const {
  const std::string bytes = GetText();
  int from = 0;
  int to = 0;
  if (line_ != nullptr) {
    if (line_->hasSelectedText()) {
      from = line_->selectionStart();
      to = from + static_cast<int>(line_->selectedText().size());
    } else {
      from = to = line_->cursorPosition();
    }
  } else {
    const QTextCursor cursor = text_->textCursor();
    from = cursor.selectionStart();
    to = cursor.selectionEnd();
  }
  return {PositionToByte(bytes, from), PositionToByte(bytes, to)};
}

void QtEditField::ReplaceSelection(std::string_view text) {
  const std::string bytes = GetText();
  const auto [start, end] = GetSelection();
  std::size_t room = std::string::npos;
  if (limit_ > 0) {
    const std::size_t kept = bytes.size() - static_cast<std::size_t>(end - start);
    room = kept >= static_cast<std::size_t>(limit_) ? 0 : static_cast<std::size_t>(limit_) - kept;
  }
  const std::string_view inserted = CutToRoom(text, room);
  std::string result = bytes.substr(0, static_cast<std::size_t>(start));
  result += inserted;
  result += bytes.substr(static_cast<std::size_t>(end));
  SetBytes(result);
  const int caret = ByteToPosition(result, start + static_cast<int>(inserted.size()));
  if (line_ != nullptr) {
    line_->setCursorPosition(caret);
  } else {
    QTextCursor cursor = text_->textCursor();
    cursor.setPosition(caret);
    text_->setTextCursor(cursor);
  }
}

void QtEditField::ApplyBoundResponse(int messageNumber) {
  if (messageNumber == WM_SETFOCUS) {
    if (text_ != nullptr) text_->setCursorWidth(0);
    if (line_ != nullptr) line_->setCursor(Qt::ArrowCursor);
  } else if (messageNumber == WM_SETCURSOR) {
    if (text_ != nullptr) text_->viewport()->setCursor(Qt::ArrowCursor);
  }
}

bool QtEditField::FilterEvent(QObject* watched, QEvent* event, bool isFocusWidget) {
  switch (event->type()) {
    case QEvent::FocusOut:
      // An edit field keeps its selection while another control has the
      // focus; Qt's field would drop it.
      if (isFocusWidget && line_ != nullptr) {
        savedSelection_ = {line_->selectionStart(), static_cast<int>(line_->selectedText().size()),
                           line_->cursorPosition()};
      }
      break;
    case QEvent::FocusIn: {
      if (!isFocusWidget) break;
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (line_ != nullptr && savedSelection_ && reason != Qt::TabFocusReason &&
          reason != Qt::BacktabFocusReason) {
        const SavedSelection saved = *savedSelection_;
        savedSelection_.reset();
        watched->event(event);
        if (saved.length > 0) {
          // The caret stays at the end where the selection was made.
          const bool caretAtStart = saved.caret == saved.start;
          line_->setSelection(caretAtStart ? saved.start + saved.length : saved.start,
                              caretAtStart ? -saved.length : saved.length);
        } else {
          line_->setCursorPosition(saved.caret);
        }
        return true;
      }
      break;
    }
    case QEvent::KeyPress:
      if (watched == text_ && !text_->isReadOnly() && limit_ > 0) {
        // A key that would not fit is refused before it changes anything.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isLineBreak = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const QByteArray typed = key->text().toUtf8();
        if (isLineBreak || (!typed.isEmpty() && static_cast<unsigned char>(typed[0]) >= 0x20)) {
          const QTextCursor cursor = text_->textCursor();
          const qsizetype selected = ProgramBytes(cursor.selectedText(), true);
          const qsizetype now = static_cast<qsizetype>(GetText().size());
          const qsizetype added = isLineBreak ? 2 : typed.size();
          if (now - selected + added > limit_) return true;
        }
      }
      return FilterInsertion(watched, event);
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::MouseButtonRelease:
      return FilterInsertion(watched, event);
    default:
      break;
  }
  return false;
}

}  // namespace platform
