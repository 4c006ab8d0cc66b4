#pragma once
// What the text field of an edit control or of a combo box does whatever its
// widget: the program's bytes beside the text it shows, the byte limit, and
// the selection counted in the program's bytes. A single-line and a
// multi-line field derive from it.

#include <QObject>
#include <QString>
#include <string>
#include <string_view>
#include <utility>

class QEvent;

namespace platform {

class QtTextField : public QObject {
 public:
  // Whether the field holds one line or many; many end in CR LF in the program's bytes.
  enum class Lines { One, Many };

  bool IsMultiline() const { return lines_ == Lines::Many; }
  virtual bool IsReadOnly() const = 0;

  // Shows the program's bytes; they stay the text until the user edits it.
  void SetBytes(const std::string& bytes);
  // The program's bytes while the shown text is theirs, else the UTF-8 of what shows.
  std::string GetText() const;
  // Takes `bytes` as the program's bytes of the text the field now shows.
  void TakeShownAs(std::string bytes);
  // The byte limit of what may be put in; 0 for none.
  void SetLimit(int bytes);
  // Offsets in bytes of the program's text; a negative start removes the selection.
  void SetSelection(int start, int end);
  std::pair<int, int> GetSelection() const;
  // Replaces the selection, cutting the text to the room the limit leaves.
  void ReplaceSelection(std::string_view text);

  // The field's part of a bound WM_SETFOCUS (no caret) or WM_SETCURSOR (arrow).
  virtual void ApplyBoundResponse(int messageNumber) = 0;
  // The field's handling of an event of its control's widgets; `isFocusWidget`
  // says that the event is the control's focus widget's. True when consumed.
  virtual bool FilterEvent(QObject* watched, QEvent* event, bool isFocusWidget) = 0;

 protected:
  explicit QtTextField(Lines lines) : lines_(lines) {}

  int Limit() const { return limit_; }

  // The length in the program's bytes of a shown text: UTF-8, with a
  // multi-line field's line breaks as CR LF.
  static qsizetype ProgramBytes(QStringView shown, Lines lines);
  // The place where the change from `before` to `after` begins, not past
  // `endAtMost`, and its end in `after`: the longest beginning and, after it,
  // the longest end they share.
  static std::pair<qsizetype, qsizetype> ChangedRange(const QString& before, const QString& after,
                                                      qsizetype endAtMost);
  // How far text[start, end) reaches within `room` bytes, in whole characters.
  static qsizetype FittingEnd(const QString& text, qsizetype start, qsizetype end, qsizetype room,
                              Lines lines);

 private:
  // The widget's side: its text, replaced whole by the program (which also
  // drops a selection kept from an earlier focus), and its selection and
  // caret in shown positions.
  virtual QString ShownText() const = 0;
  virtual void ReplaceShownText(const QString& text) = 0;
  virtual std::pair<int, int> ShownSelection() const = 0;
  virtual void SelectShown(int from, int to) = 0;
  virtual void ClearShownSelection() = 0;
  virtual void PlaceCaret(int position) = 0;

  QString DisplayForm(std::string_view bytes) const;

  const Lines lines_;
  // The program's bytes and the form they were shown in; while the widget
  // shows that form, the bytes are the text.
  std::string bytes_;
  QString shownForm_;
  int limit_ = 0;  // Bytes; 0 for none.
};

}  // namespace platform
