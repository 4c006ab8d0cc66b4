#pragma once
// The single-line text field of an edit control or of a combo box: whatever
// the user puts in (typing, pasting, dropping, an input method) is cut to the
// byte limit and, without auto-scrolling, to the visible width, and its
// selection outlives the loss of the focus.

#include <QString>
#include <optional>
#include <string>

#include "platform/qt/qt_text_field.h"

class QLineEdit;

namespace platform {

class QtLineEditField : public QtTextField {
 public:
  // `scrolls` lets the text grow past the field's visible width.
  QtLineEditField(QLineEdit* line, bool scrolls);

  bool IsReadOnly() const override;

  // Shows a text the program put in (a combo box's entry) and takes `bytes`
  // as its program's bytes.
  void ShowAs(const QString& shown, std::string bytes);
  // Shows a text again without changing its bytes (a combo box keeps its
  // field while its list changes).
  void ShowAgain(const QString& shown);
  // The text the field shows.
  QString ShownText() const override;

  // For the validator: whether a text may stand in the field (byte limit,
  // visible width).
  bool TextFits(const QString& text) const;
  // Whether a text fits the field's visible width.
  bool FitsWidth(const QString& text) const;
  // For the validator: what the user just inserted before `cursor`, cut at
  // its end to what fits; false when not even one character of it fits.
  bool CutInsertionToFit(QString& text, int& cursor) const;
  // Whether the change under way is the user's typing, pasting, dropping or
  // input method; every other change stands as it is.
  bool IsUserInsertion() const { return isUserInsertion_; }

  void ApplyBoundResponse(int messageNumber) override;
  bool FilterEvent(QObject* watched, QEvent* event, bool isFocusWidget) override;

 private:
  void ReplaceShownText(const QString& text) override;
  std::pair<int, int> ShownSelection() const override;
  void SelectShown(int from, int to) override;
  void ClearShownSelection() override;
  void PlaceCaret(int position) override;

  // Delivers an event that puts the user's text in while noting so; true
  // when it was delivered here.
  bool FilterInsertion(QObject* watched, QEvent* event);

  QLineEdit* line_;
  bool scrolls_;
  // The text before the change being validated.
  QString acceptedText_;
  // The user is putting text in: it is cut to fit, rather than refused all.
  bool isUserInsertion_ = false;
  // The selection when the field last lost the focus.
  struct SavedSelection {
    int start;
    int length;
    int caret;
  };
  std::optional<SavedSelection> savedSelection_;
};

}  // namespace platform
