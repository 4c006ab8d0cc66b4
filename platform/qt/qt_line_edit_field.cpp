// Single-line text fields on the Qt side.

#include "platform/qt/qt_line_edit_field.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <algorithm>

#include "platform/core/window/windows_constants.h"

namespace platform {
namespace {

// Turns the characters a single-line field shows as blanks into blanks, as
// QLineEdit draws them: control characters but the tab, line and paragraph
// separators, the object replacement character. A pasted line break is then
// the blank the user sees, in the field's text as on the screen.
void ShowAsBlanks(QString& text) {
  for (QChar& c : text) {
    if ((c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter) {
      c = QChar(0x20);
    }
  }
}

// Refuses edits that would not fit the field; the field decides.
class FieldValidator : public QValidator {
 public:
  FieldValidator(QtLineEditField& field, QObject* parent) : QValidator(parent), field_(&field) {}
  State validate(QString& input, int& cursor) const override {
    // What the program or the combo box's list puts in stands as it is.
    if (field_ == nullptr || !field_->IsUserInsertion()) {
      return Acceptable;
    }
    ShowAsBlanks(input);
    if (field_->TextFits(input)) {
      return Acceptable;
    }
    return field_->CutInsertionToFit(input, cursor) ? Acceptable : Invalid;
  }

 private:
  QPointer<QtLineEditField> field_;
};

}  // namespace

QtLineEditField::QtLineEditField(QLineEdit* line, bool scrolls)
    : QtTextField(Lines::One), line_(line), scrolls_(scrolls) {
  // The field's menu would paste past the limit, and the window system's
  // edit fields have none.
  line_->setContextMenuPolicy(Qt::NoContextMenu);
  line_->setMaxLength(32767);
  line_->setValidator(new FieldValidator(*this, line_));
  connect(line_, &QLineEdit::textChanged, this,
          [this](const QString& text) { acceptedText_ = text; });
}

bool QtLineEditField::IsReadOnly() const { return line_->isReadOnly(); }

QString QtLineEditField::ShownText() const { return line_->text(); }

void QtLineEditField::ReplaceShownText(const QString& text) {
  // What the program sets replaces a selection kept from an earlier focus.
  savedSelection_.reset();
  line_->setText(text);
  // A text wider than the field shows its start, with the caret before it.
  line_->setCursorPosition(0);
}

void QtLineEditField::ShowAs(const QString& shown, std::string bytes) {
  // What the program puts in shows from its start, as SetBytes does.
  line_->setText(shown);
  line_->setCursorPosition(0);
  TakeShownAs(std::move(bytes));
}

void QtLineEditField::ShowAgain(const QString& shown) {
  // The same text again keeps its caret and what it shows.
  if (line_->text() == shown) {
    return;
  }
  line_->setText(shown);
  line_->setCursorPosition(0);
}

std::pair<int, int> QtLineEditField::ShownSelection() const {
  if (!line_->hasSelectedText()) {
    return {line_->cursorPosition(), line_->cursorPosition()};
  }
  const int from = line_->selectionStart();
  return {from, from + static_cast<int>(line_->selectedText().size())};
}

void QtLineEditField::SelectShown(int from, int to) {
  savedSelection_.reset();
  // The field shows the text around its caret. One that does not scroll
  // keeps showing the text's start: where the selection's end lies past its
  // width, the caret goes to the selection's start.
  if (!scrolls_ && !FitsWidth(line_->text().left(to))) {
    line_->setSelection(to, from - to);
    return;
  }
  line_->setSelection(from, to - from);
}

void QtLineEditField::ClearShownSelection() {
  savedSelection_.reset();
  line_->deselect();
}

void QtLineEditField::PlaceCaret(int position) { line_->setCursorPosition(position); }

bool QtLineEditField::TextFits(const QString& text) const {
  // The validator runs with the new text already in the field: compare with
  // the text it held before.
  const QString& current = acceptedText_;
  const qsizetype bytes = text.toUtf8().size();
  // A text the program put in may exceed the field; shortening it is allowed.
  const bool isShorter = bytes <= current.toUtf8().size();
  if (Limit() > 0 && bytes > Limit() && !isShorter) {
    return false;
  }
  if (scrolls_ || FitsWidth(text)) {
    return true;
  }
  const QFontMetricsF metrics(line_->font());
  return isShorter && metrics.horizontalAdvance(text) <= metrics.horizontalAdvance(current);
}

bool QtLineEditField::FitsWidth(const QString& text) const {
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
  return QFontMetricsF(line_->font()).horizontalAdvance(text) <= room;
}

bool QtLineEditField::CutInsertionToFit(QString& text, int& cursor) const {
  const QString& before = acceptedText_;
  if (cursor < 0 || cursor > text.size()) {
    return false;
  }
  // What was inserted ends at the cursor; what follows it was there before.
  const qsizetype tail = text.size() - cursor;
  if (tail > before.size()) {
    return false;
  }
  const qsizetype start =
      ChangedRange(before, text, std::min<qsizetype>(cursor, before.size() - tail)).first;
  // First what fits the byte limit, then, stepping back, what fits the width.
  qsizetype end = cursor;
  if (Limit() > 0) {
    const qsizetype kept = ProgramBytes(QStringView(text).left(start), Lines::One) +
                           ProgramBytes(QStringView(text).mid(cursor), Lines::One);
    end = kept >= Limit() ? start : FittingEnd(text, start, cursor, Limit() - kept, Lines::One);
  }
  while (end > start) {
    const QString candidate = text.left(end) + text.mid(cursor);
    if (TextFits(candidate)) {
      text = candidate;
      cursor = static_cast<int>(end);
      return true;
    }
    --end;
    if (end > start && text[end].isLowSurrogate()) {
      --end;
    }
  }
  return false;
}

bool QtLineEditField::FilterInsertion(QObject* watched, QEvent* event) {
  if (isUserInsertion_) {
    return false;
  }
  if (watched != line_ && watched != line_->parentWidget()) {
    return false;
  }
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
  if (!inserts) {
    return false;
  }
  // Windows are deleted only once the dispatch is over: the field outlives the event.
  isUserInsertion_ = true;
  watched->event(event);
  isUserInsertion_ = false;
  return true;
}

void QtLineEditField::ApplyBoundResponse(int messageNumber) {
  if (messageNumber == WM_SETFOCUS) {
    line_->setCursor(Qt::ArrowCursor);
  }
}

bool QtLineEditField::FilterEvent(QObject* watched, QEvent* event, bool isFocusWidget) {
  switch (event->type()) {
    case QEvent::FocusOut:
      // An edit field keeps its selection while another control has the
      // focus; Qt's field would drop it.
      if (isFocusWidget) {
        savedSelection_ = {line_->selectionStart(), static_cast<int>(line_->selectedText().size()),
                           line_->cursorPosition()};
      }
      break;
    case QEvent::FocusIn: {
      if (!isFocusWidget) {
        break;
      }
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        // Tabbing in selects the whole text, which a field that does not
        // scroll shows from its start.
        savedSelection_.reset();
        watched->event(event);
        const auto [from, to] = ShownSelection();
        if (from != to) {
          SelectShown(from, to);
        }
        return true;
      }
      if (!savedSelection_) {
        break;
      }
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
    case QEvent::KeyPress:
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
