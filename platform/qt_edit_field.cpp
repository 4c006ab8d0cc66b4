// Text fields on the Qt side: the program's bytes against the shown text.

#include "qt_edit_field.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>

#include "shown_text.h"
#include "windows_constants.h"

namespace platform {
namespace {

// Refuses edits that would not fit the field; the field decides.
class FieldValidator : public QValidator {
 public:
  FieldValidator(QtEditField& field, QObject* parent) : QValidator(parent), field_(&field) {}
  State validate(QString& input, int&) const override {
    // The line edit owns this validator and may outlive the field; the guarded pointer is null by
    // then, and edits pass unchecked.
    if (field_ == nullptr) return Acceptable;
    // Invalid makes the line edit take back the user's change. There is no Intermediate answer, so
    // a change either stands or is undone at once.
    return field_->TextFits(input) ? Acceptable : Invalid;
  }

 private:
  QPointer<QtEditField> field_;
};

QByteArray ToBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Cuts a text to at most `room` bytes without splitting a UTF-8 sequence.
std::string_view CutToRoom(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text;
  // Steps back while the first byte left out is a continuation byte. With "aé" (61 C3 A9) and room
  // 2, text[2] is A9, so the cut moves to 1 and only "a" is kept.
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

QtEditField::QtEditField(QLineEdit* line, bool scrolls) : line_(line), scrolls_(scrolls) {
  line_->setMaxLength(32767);
  line_->setValidator(new FieldValidator(*this, line_));
  // The validator runs before this signal, so during validation acceptedText_ still holds the
  // previous text. The signal also fires for texts the program sets, which keeps the comparison in
  // TextFits right after SetBytes.
  connect(line_, &QLineEdit::textChanged, this,
          [this](const QString& text) { acceptedText_ = text; });
}

// QPlainTextEdit takes no validator, so FilterEvent holds typing to the limit here. Exactly one of
// line_ and text_ is set, and the other methods choose their branch by that.
QtEditField::QtEditField(QPlainTextEdit* text) : text_(text) {}

bool QtEditField::IsReadOnly() const {
  return line_ != nullptr ? line_->isReadOnly() : text_->isReadOnly();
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
  if (text_ != nullptr) {
    text_->setPlainText(DisplayForm(bytes));
  } else {
    line_->setText(DisplayForm(bytes));
  }
  // The form is read back from the widget, not taken from DisplayForm: whatever the widget does to
  // the text, such as cutting it at its maximum length, must not look like a user's edit to
  // GetText.
  shownForm_ = ShownText();
}

void QtEditField::TakeShownAs(std::string bytes) {
  bytes_ = std::move(bytes);
  shownForm_ = ShownText();
}

std::string QtEditField::GetText() const {
  const QString shown = ShownText();
  // An unedited text returns the exact bytes, even those that UTF-8 decoding or the line-end
  // change could not reproduce. Typing something and deleting it again also leads back here.
  if (shown == shownForm_) return bytes_;
  const QByteArray utf8 = shown.toUtf8();
  std::string typed(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (text_ != nullptr) {
    // Lines end in CR LF in the program's texts.
    std::string withReturns;
    for (char c : typed) {
      // The widget separates lines with a bare LF, so "a\nb" becomes the four bytes "a\r\nb".
      if (c == '\n') withReturns += '\r';
      withReturns += c;
    }
    return withReturns;
  }
  return typed;
}

// A negative limit counts as none. Text already in the field is not cut.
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
  // The limit counts UTF-8 bytes, not characters: "é" takes two.
  const qsizetype bytes = text.toUtf8().size();
  // A text the program put in may exceed the field; shortening it is allowed.
  const bool isShorter = bytes <= current.toUtf8().size();
  // With a limit of 5 and a program text of 8 bytes, deleting one byte leaves 7, which passes as
  // shorter; typing it back to 8 is then refused.
  if (limit_ > 0 && bytes > limit_ && !isShorter) return false;
  if (scrolls_) return true;
  // The option is filled in as QLineEdit does for itself, so that the style returns the rectangle
  // the text is really drawn in.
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
  // A text that is already too wide may be replaced only by one that is neither longer in bytes
  // nor wider; swapping an "i" for a "W" keeps the length but is refused.
  return isShorter && width <= metrics.horizontalAdvance(current);
}

void QtEditField::SetSelection(int start, int end) {
  // A kept selection would otherwise be put back over this one when the focus returns.
  savedSelection_.reset();
  const std::string bytes = GetText();
  const int length = static_cast<int>(bytes.size());
  // A negative or too large end means the end of the text, so (0, -1) selects everything.
  if (end < 0 || end > length) end = length;
  if (line_ != nullptr) {
    if (start < 0) {
      line_->deselect();
      return;
    }
    start = std::min(start, length);
    const int from = ByteToPosition(bytes, start);
    const int to = ByteToPosition(bytes, end);
    // Equal offsets give length 0, which just places the caret; an end before the start gives a
    // negative length and leaves the caret at the lower end.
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
    // textCursor() returns a copy, so the change shows only once it is handed back.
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
      // Without a selection selectionStart() is -1, so the caret position serves as both ends.
      from = to = line_->cursorPosition();
    }
  } else {
    const QTextCursor cursor = text_->textCursor();
    from = cursor.selectionStart();
    to = cursor.selectionEnd();
  }
  return {PositionToByte(bytes, from), PositionToByte(bytes, to)};
}

// Builds the whole new text from the program's bytes and sets it through SetBytes, so the parts
// around the selection keep their exact bytes.
void QtEditField::ReplaceSelection(std::string_view text) {
  const std::string bytes = GetText();
  const auto [start, end] = GetSelection();
  std::size_t room = std::string::npos;
  if (limit_ > 0) {
    const std::size_t kept = bytes.size() - static_cast<std::size_t>(end - start);
    // The comparison comes first because the subtraction is unsigned. With limit 10 and 3 of 8
    // bytes selected, 5 are kept and 5 may go in; with no room left the selection is only removed.
    room = kept >= static_cast<std::size_t>(limit_) ? 0 : static_cast<std::size_t>(limit_) - kept;
  }
  const std::string_view inserted = CutToRoom(text, room);
  std::string result = bytes.substr(0, static_cast<std::size_t>(start));
  result += inserted;
  result += bytes.substr(static_cast<std::size_t>(end));
  SetBytes(result);
  // Setting the text moves the caret, so it is placed again behind the inserted bytes, counted in
  // the new text.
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
        // With nothing selected the start is -1 and the length 0, and only the caret is used on
        // return.
        savedSelection_ = {line_->selectionStart(), static_cast<int>(line_->selectedText().size()),
                           line_->cursorPosition()};
      }
      break;
    case QEvent::FocusIn: {
      if (!isFocusWidget) break;
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Focus gained by Tab or Shift+Tab is left to the widget's own handling; the kept selection
      // then stays until the next FocusOut overwrites it.
      if (line_ != nullptr && savedSelection_ && reason != Qt::TabFocusReason &&
          reason != Qt::BacktabFocusReason) {
        const SavedSelection saved = *savedSelection_;
        savedSelection_.reset();
        // The widget handles the event first, since its own focus handling may change the
        // selection. Calling event() directly passes by the event filters, so this method is not
        // entered again; returning true below prevents a second delivery.
        watched->event(event);
        if (saved.length > 0) {
          // The caret stays at the end where the selection was made.
          const bool caretAtStart = saved.caret == saved.start;
          // A negative length puts the caret at the start: start 2, length 3 and caret 2 give
          // setSelection(5, -3), while caret 5 gives setSelection(2, 3).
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
        const auto* key = static_cast<QKeyEvent*>(event);
        const QByteArray typed = key->text().toUtf8();
        // Keys without text, such as the arrows, and those giving a control character, such as
        // Backspace, go through even when the field is full.
        if (!typed.isEmpty() && static_cast<unsigned char>(typed[0]) >= 0x20) {
          const QTextCursor cursor = text_->textCursor();
          const qsizetype selected = cursor.selectedText().toUtf8().size();
          const qsizetype now = static_cast<qsizetype>(GetText().size());
          // The selection is about to be replaced, so it does not count. At limit 10 with 10
          // bytes, typing "a" over one selected letter gives 10 and passes; without a selection it
          // gives 11 and is swallowed.
          if (now - selected + typed.size() > limit_) return true;
        }
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace platform
