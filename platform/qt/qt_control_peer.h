#pragma once
// The Qt side of one control of a dialog window, as every kind has it: its
// widget, its place in the window, the messages its focus and the pointer
// send, and the operations that a kind without them refuses. Each kind of
// control derives its own peer from this one.

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/resources/dialog_template.h"
#include "platform/core/window/window_peer.h"

class QWidget;

namespace platform {

class QtControlPeer;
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

// What a control asks of the window it belongs to.
class QtControlHost {
 public:
  // Sends WM_COMMAND to the window object.
  virtual void SendCommand(int id, int notifyCode, bool fromControl) = 0;
  // Auto radio buttons: checks one and unchecks the other radio buttons of its group.
  virtual void CheckRadioInGroup(QtControlPeer& radio) = 0;
  // The focus moved: the push button that Enter would click (the focused
  // push button, else the first default one that can take the focus) is
  // drawn as the default.
  virtual void ShowDefaultButton() = 0;
  // Makes the window the active one, once the window system has it on the screen.
  virtual void Activate() = 0;

 protected:
  ~QtControlHost() = default;
};

class QtControlPeer : public QObject, public WindowPeer {
 public:
  enum class Type {
    PushButton,
    RadioButton,
    CheckBox,
    GroupBox,
    Edit,
    ComboBox,
    ListBox,
    Static,
    Icon
  };

  ~QtControlPeer() override;

  int Id() const { return definition_.id; }
  std::uint32_t Style() const { return definition_.style; }
  Type GetType() const { return type_; }
  QWidget* Widget() const { return widget_; }
  // The widget that takes the keyboard focus.
  QWidget* FocusWidget() const { return widget_; }
  virtual bool IsAutoRadio() const { return false; }
  virtual bool IsDefaultPushButton() const { return false; }
  virtual bool IsMultilineEdit() const { return false; }
  virtual bool IsReadOnly() const { return false; }
  // Whether it shows a single-line edit field (an edit, a combo box's field).
  virtual bool HasEditField() const { return false; }
  // Whether the dialog manager moves the focus to it (visible, enabled, takes focus).
  bool CanTakeFocus() const;
  // Whether it handles arrow keys itself (edits, lists, combo boxes).
  bool WantsArrows() const;
  // The dialog manager's view of the control.
  NavigationControl NavigationEntry() const;

  // Links the control's object; null unlinks it.
  void Bind(WindowObject* object);
  WindowObject* Object() const { return object_; }
  // Clicks the button as the user would (checks an auto radio button, sends BN_CLICKED).
  virtual void Click() {}
  // Push buttons: draws the button with the default button's heavy border, or without.
  virtual void ShowAsDefault(bool /*isDefault*/) {}
  // The entries of a list or combo box as the program's bytes.
  std::vector<std::string> Entries() const;

  // WindowPeer. A control that shows no field keeps the bytes of its title.
  void SetText(std::string_view text) override;
  std::string GetText() const override { return title_; }
  void Show(int showCommand) override;
  bool IsMinimized() const override { return false; }
  bool IsVisible() const override;
  void SetFocus() override;
  void Release() override;
  // Adds in sorted order when the list sorts, else at the end.
  int AddString(std::string_view text) override;

 protected:
  QtControlPeer(QtControlHost& window, const ControlDefinition& definition, Type type);

  // Every list entry keeps the program's bytes beside its shown form.
  static constexpr int ItemBytesRole = Qt::UserRole;
  static QByteArray ToBytes(std::string_view text);
  static std::string FromBytes(const QByteArray& bytes);

  const ControlDefinition& Definition() const { return definition_; }
  QtControlHost& Window() const { return window_; }
  // Takes the widget that a kind has made: places it at the definition's
  // rectangle (unless the kind has placed it already), enables and shows it
  // as the style says, and starts watching its events.
  void AdoptWidget(QWidget* widget, bool isPlaced = false);
  // Watches the events of a further widget of the control (a viewport).
  void WatchWidget(QWidget* widget);
  // Sends WM_COMMAND with a notification code to the window.
  void Notify(int code);
  // The title's bytes, for kinds that show them.
  void SetTitleBytes(std::string bytes) { title_ = std::move(bytes); }

  // Shows a new title (buttons, group boxes, static texts).
  virtual void ShowTitle(const QString& /*title*/) {}
  // Whether AddString sorts the entry in.
  virtual bool SortsEntries() const { return false; }
  // A kind's own part of a bound WM_SETFOCUS or WM_SETCURSOR response.
  virtual void ApplyBoundResponse(int /*messageNumber*/) {}
  // A kind's own handling of its widgets' events, after the common one;
  // true when the event is consumed.
  virtual bool FilterEvent(QObject* /*watched*/, QEvent* /*event*/) { return false; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The ways a bound WM_SETFOCUS or WM_SETCURSOR response changes the widget.
  void ApplyBoundResponses();

  QtControlHost& window_;
  ControlDefinition definition_;
  Type type_;
  QWidget* widget_ = nullptr;
  WindowObject* object_ = nullptr;
  std::string title_;
};

}  // namespace platform
