#pragma once
// The text field of an edit control or of a combo box: the program's bytes
// beside the text it shows, the byte limit and visible width that whatever
// the user puts in (typing, pasting, dropping, an input method) must
// respect, and a selection that outlives the loss of the focus.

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
  // Shows a text the program put in a single-line field (a combo box's
  // entry) and takes `bytes` as its program's bytes.
  void ShowAs(const QString& shown, std::string bytes);
  // Shows a text in a single-line field again without changing its bytes
  // (a combo box keeps its field while its list changes).
  void ShowAgain(const QString& shown);
  // The user chose a list entry that the field now shows; `bytes` are its bytes.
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
  // For the single-line field's validator: what the user just inserted before
  // `cursor`, cut at its end to what fits; false when not even one character
  // of it fits.
  bool CutInsertionToFit(QString& text, int& cursor) const;
  // Whether the change under way is the user's typing, pasting, dropping or
  // input method; every other change stands as it is.
  bool IsUserInsertion() const { return isUserInsertion_; }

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
  // Delivers an event that puts the user's text in a single-line field while
  // noting so; true when it was delivered here.
  bool FilterInsertion(QObject* watched, QEvent* event);
  // Cuts what a change of the multi-line field inserted, at its end, to what
  // fits the limit.
  void CutMultilineInsertionToFit();

  QLineEdit* line_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  bool scrolls_ = true;
  // The program's bytes and the form they were shown in; while the widget
  // shows that form, the bytes are the text.
  std::string bytes_;
  QString shownForm_;
  int limit_ = 0;  // Bytes; 0 for none.
  // The text before the change being validated (single-line) or being cut
  // to fit (multi-line).
  QString acceptedText_;
  // The program is putting a text in: it may exceed the field.
  bool isProgramChange_ = false;
  // The user is putting text in (typing, pasting, dropping, an input
  // method): a single-line field cuts it to fit, rather than refusing it all.
  bool isUserInsertion_ = false;
  // The single-line field's selection when it last lost the focus.
  struct SavedSelection {
    int start;
    int length;
    int caret;
  };
  std::optional<SavedSelection> savedSelection_;
};

}  // namespace platform
