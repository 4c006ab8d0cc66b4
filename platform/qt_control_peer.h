#pragma once
// The Qt side of one control of a dialog window: its widget, the program's
// bytes beside the shown text, and the translation of the widget's signals
// and events into the program's messages.

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "dialog_template.h"
#include "window_peer.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace platform {

class CheckBox;
class QtWindowPeer;
class WindowObject;

// What a control is made from: a template control, or a program-created one
// whose rectangle is already in pixels.
struct ControlDefinition {
  int id = 0;
  std::string className;  // "BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC".
  std::uint32_t style = 0;
  std::string text;
  PixelRect rect;
};

class QtControlPeer : public QObject, public WindowPeer {
 public:
  enum class Type { PushButton, RadioButton, CheckBox, GroupBox, Edit, ComboBox, ListBox, Static, Icon };

  QtControlPeer(QtWindowPeer& window, const ControlDefinition& definition, QWidget* parent);
  ~QtControlPeer() override;

  int Id() const { return definition_.id; }
  std::uint32_t Style() const { return definition_.style; }
  Type GetType() const { return type_; }
  QWidget* Widget() const { return widget_; }
  // The widget that takes the keyboard focus (a combo box's edit field).
  QWidget* FocusWidget() const;
  bool IsAutoRadio() const;
  bool IsDefaultPushButton() const;
  bool IsMultilineEdit() const { return text_ != nullptr; }
  bool IsReadOnly() const;
  // Whether the dialog manager moves the focus to it (visible, enabled, takes focus).
  bool CanTakeFocus() const;
  // Whether it handles arrow keys itself (edits, lists, combo boxes).
  bool WantsArrows() const;

  // Links the control's object; null unlinks it.
  void Bind(WindowObject* object);
  WindowObject* Object() const { return object_; }
  // Clicks the button as the user would (checks an auto radio button, sends BN_CLICKED).
  void Click();
  // The entries of a list or combo box as the program's bytes.
  std::vector<std::string> Entries() const;

  // WindowPeer.
  void SetText(std::string_view text) override;
  std::string GetText() const override;
  void Show(int showCommand) override;
  bool IsMinimized() const override { return false; }
  bool IsVisible() const override;
  void SetFocus() override;
  void Release() override;
  void SetCheck(int state) override;
  int GetCheck() const override;
  void SetTextLimit(int bytes) override;
  void SetSelection(int start, int end) override;
  std::pair<int, int> GetSelection() const override;
  void ReplaceSelection(std::string_view text) override;
  int AddString(std::string_view text) override;
  int InsertString(std::string_view text, int index) override;
  int DeleteString(int index) override;
  int GetCount() const override;
  std::optional<std::string> GetString(int index) const override;
  int GetSelIndex() const override;
  int SetSelIndex(int index) override;

  // Whether a text may stand in the edit field (byte limit, visible width).
  bool TextFits(const QString& text) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeButton(QWidget* parent);
  void MakeEdit(QWidget* parent);
  void MakeList(QWidget* parent);
  void MakeCombo(QWidget* parent);
  void MakeStatic(QWidget* parent);
  void Notify(int code);
  // The shown text of the edit field, and the program's bytes for it.
  QString ShownText() const;
  void SetFieldBytes(const std::string& bytes);
  int ByteToPosition(const std::string& bytes, int byteOffset) const;
  int PositionToByte(const std::string& bytes, int position) const;
  QString DisplayForm(std::string_view bytes) const;
  // The ways a bound WM_SETFOCUS or WM_SETCURSOR response changes the widget.
  void ApplyBoundResponses();

  QtWindowPeer& window_;
  ControlDefinition definition_;
  Type type_;
  QWidget* widget_ = nullptr;
  QAbstractButton* button_ = nullptr;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QListWidget* list_ = nullptr;
  QComboBox* combo_ = nullptr;
  QLabel* label_ = nullptr;
  WindowObject* object_ = nullptr;
  CheckBox* checkObject_ = nullptr;
  // The program's bytes and the form they were shown in; while the widget
  // shows that form, the bytes are the text.
  std::string bytes_;
  QString shownForm_;
  int limit_ = 0;  // Bytes; 0 for none.
  QString acceptedText_;
  // The edit field's selection when it last lost the focus.
  struct SavedSelection {
    int start;
    int length;
    int caret;
  };
  std::optional<SavedSelection> savedSelection_;  // The edit field's text before the change being validated.
  bool isProgramChange_ = false;
};

}  // namespace platform
