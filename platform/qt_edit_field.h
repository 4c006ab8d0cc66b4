#pragma once
// The text field of an edit control or of a combo box: the program's bytes
// beside the text it shows, the byte limit and visible width that typing
// must respect, and a selection that outlives the loss of the focus.

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QEvent;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace platform {

class QtEditField : public QObject {
 public:
  // A single-line field; `scrolls` lets its text grow past its visible width.
  QtEditField(QLineEdit* line, bool scrolls);
  // A multi-line field, whose lines end in CR LF in the program's bytes.
  explicit QtEditField(QPlainTextEdit* text);

  bool IsMultiline() const { return text_ != nullptr; }
  bool IsReadOnly() const;

  // Shows the program's bytes; they stay the text until the user edits it.
  void SetBytes(const std::string& bytes);
  // The program's bytes while the shown text is theirs, else the UTF-8 of what shows.
  std::string GetText() const;
  // The shown text was put there from `bytes` (a combo box's list entry).
  void TakeShownAs(std::string bytes);
  // The byte limit of what may be typed; 0 for none.
  void SetLimit(int bytes);
  // Offsets in bytes of the program's text; a negative start removes the selection.
  void SetSelection(int start, int end);
  std::pair<int, int> GetSelection() const;
  // Replaces the selection, cutting the text to the room the limit leaves.
  void ReplaceSelection(std::string_view text);
  // Whether a text may stand in the field (byte limit, visible width).
  bool TextFits(const QString& text) const;

  // The field's part of a bound WM_SETFOCUS (no caret) or WM_SETCURSOR (arrow).
  void ApplyBoundResponse(int messageNumber);
  // The field's handling of an event of its control's widgets; `isFocusWidget`
  // says that the event is the control's focus widget's. True when consumed.
  bool FilterEvent(QObject* watched, QEvent* event, bool isFocusWidget);

 private:
  QString ShownText() const;
  QString DisplayForm(std::string_view bytes) const;
  int ByteToPosition(const std::string& bytes, int byteOffset) const;
  int PositionToByte(const std::string& bytes, int position) const;

  QLineEdit* line_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  bool scrolls_ = true;
  // The program's bytes and the form they were shown in; while the widget
  // shows that form, the bytes are the text.
  std::string bytes_;
  QString shownForm_;
  int limit_ = 0;  // Bytes; 0 for none.
  // The single-line field's text before the change being validated.
  QString acceptedText_;
  // The single-line field's selection when it last lost the focus.
  struct SavedSelection {
    int start;
    int length;
    int caret;
  };
  std::optional<SavedSelection> savedSelection_;
};

}  // namespace platform
