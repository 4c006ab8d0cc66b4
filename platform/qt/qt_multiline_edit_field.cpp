// Multi-line text fields on the Qt side.

#include "platform/qt/qt_multiline_edit_field.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "platform/core/window/windows_constants.h"

namespace platform {

QtMultilineEditField::QtMultilineEditField(QPlainTextEdit* text)
    : QtTextField(Lines::Many), text_(text) {
  // The window system's edit fields have no menu of their own.
  text_->setContextMenuPolicy(Qt::NoContextMenu);
  // No validator here: whatever way a text came in, what does not fit is
  // cut once it is there.
  connect(text_, &QPlainTextEdit::textChanged, this, [this] { CutInsertionToFit(); });
}

bool QtMultilineEditField::IsReadOnly() const { return text_->isReadOnly(); }

QString QtMultilineEditField::ShownText() const { return text_->toPlainText(); }

void QtMultilineEditField::ReplaceShownText(const QString& text) {
  isProgramChange_ = true;
  text_->setPlainText(text);
  isProgramChange_ = false;
}

std::pair<int, int> QtMultilineEditField::ShownSelection() const {
  const QTextCursor cursor = text_->textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

void QtMultilineEditField::SelectShown(int from, int to) {
  QTextCursor cursor = text_->textCursor();
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  text_->setTextCursor(cursor);
}

void QtMultilineEditField::ClearShownSelection() {
  QTextCursor cursor = text_->textCursor();
  cursor.clearSelection();
  text_->setTextCursor(cursor);
}

void QtMultilineEditField::PlaceCaret(int position) {
  QTextCursor cursor = text_->textCursor();
  cursor.setPosition(position);
  text_->setTextCursor(cursor);
}

void QtMultilineEditField::CutInsertionToFit() {
  const QString before = acceptedText_;
  acceptedText_ = text_->toPlainText();
  if (isProgramChange_ || Limit() <= 0) {
    return;
  }
  const QString& now = acceptedText_;
  const qsizetype bytes = ProgramBytes(now, Lines::Many);
  // A change that does not lengthen the text is let through, even past the
  // limit (a text the program put in).
  if (bytes <= Limit() || bytes <= ProgramBytes(before, Lines::Many)) {
    return;
  }
  const auto [start, end] = ChangedRange(before, now, now.size());
  const qsizetype kept = ProgramBytes(QStringView(now).left(start), Lines::Many) +
                         ProgramBytes(QStringView(now).mid(end), Lines::Many);
  const qsizetype fit =
      kept >= Limit() ? start : FittingEnd(now, start, end, Limit() - kept, Lines::Many);
  // The cut belongs to the change: one undo takes back both.
  QTextCursor cut(text_->document());
  cut.setPosition(static_cast<int>(fit));
  cut.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
  cut.joinPreviousEditBlock();
  cut.removeSelectedText();
  cut.endEditBlock();
}

void QtMultilineEditField::ApplyBoundResponse(int messageNumber) {
  if (messageNumber == WM_SETFOCUS) {
    text_->setCursorWidth(0);
  } else if (messageNumber == WM_SETCURSOR) {
    text_->viewport()->setCursor(Qt::ArrowCursor);
  }
}

bool QtMultilineEditField::FilterEvent(QObject* watched, QEvent* event, bool /*isFocusWidget*/) {
  if (event->type() != QEvent::KeyPress || watched != text_ || text_->isReadOnly() ||
      Limit() <= 0) {
    return false;
  }
  // A key that would not fit is refused before it changes anything.
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool isLineBreak = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  const QByteArray typed = key->text().toUtf8();
  if (!isLineBreak && (typed.isEmpty() || static_cast<unsigned char>(typed[0]) < 0x20)) {
    return false;
  }
  const QTextCursor cursor = text_->textCursor();
  // Measured in the form of the whole text: selectedText() would give each
  // line break as U+2029, three bytes instead of CR LF's two.
  const qsizetype selected = ProgramBytes(cursor.selection().toPlainText(), Lines::Many);
  const qsizetype now = static_cast<qsizetype>(GetText().size());
  const qsizetype added = isLineBreak ? 2 : typed.size();
  return now - selected + added > Limit();
}

}  // namespace platform
