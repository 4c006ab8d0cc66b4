#pragma once
// The multi-line text field of an edit control (ES_MULTILINE): its lines end
// in CR LF in the program's bytes, and whatever the user puts in past the
// byte limit is cut once it is there.

#include <QString>

#include "platform/qt/qt_text_field.h"

class QPlainTextEdit;

namespace platform {

class QtMultilineEditField : public QtTextField {
 public:
  explicit QtMultilineEditField(QPlainTextEdit* text);

  bool IsReadOnly() const override;

  void ApplyBoundResponse(int messageNumber) override;
  bool FilterEvent(QObject* watched, QEvent* event, bool isFocusWidget) override;

 private:
  QString ShownText() const override;
  void ReplaceShownText(const QString& text) override;
  std::pair<int, int> ShownSelection() const override;
  void SelectShown(int from, int to) override;
  void ClearShownSelection() override;
  void PlaceCaret(int position) override;

  // Cuts what a change inserted, at its end, to what fits the limit.
  void CutInsertionToFit();

  QPlainTextEdit* text_;
  // The text before the change being cut to fit.
  QString acceptedText_;
  // The program is putting a text in: it may exceed the field.
  bool isProgramChange_ = false;
};

}  // namespace platform
