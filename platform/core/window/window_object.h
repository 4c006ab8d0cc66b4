#pragma once
// The base of every window object: parent, owned children, responses bound to
// control identifiers and to message numbers, and the window operations the
// program calls. The window itself lives on the window-system side.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/window/dispatch_scope.h"
#include "platform/core/window/message.h"

namespace platform {

class WindowPeer;  // The window-system side of a window object.

class WindowObject : public DeferredDeletable {
 public:
  using Response = std::function<void(Message&)>;

  // A window object with a parent (null for a top-level window) and the name
  // of the template it is made from (empty for controls and plain windows).
  // A parent takes ownership of the new object: it is destroyed with the parent.
  WindowObject(WindowObject* parent, std::string_view templateName);
  ~WindowObject() override;

  WindowObject(const WindowObject&) = delete;
  WindowObject& operator=(const WindowObject&) = delete;

  WindowObject* Parent() const { return parent_; }
  const std::string& TemplateName() const { return templateName_; }
  // Owned child objects in the order they were attached.
  const std::vector<WindowObject*>& Children() const { return children_; }
  // The child object bound to or created with that control id, or null.
  WindowObject* ChildWithId(int id) const;
  // Control identifier (0 for windows that are not controls).
  virtual int ControlId() const { return 0; }

  // Whether the object's window exists.
  bool HasWindow() const { return peer_ != nullptr; }

  // Delivers a message: the response bound to its number, else the default
  // processing (for WM_COMMAND: DefaultCommandProcessing).
  void Dispatch(Message& message);
  // The base WM_COMMAND processing: a command from a control goes to the
  // control's object, then to this window's response for its id; a command
  // without a control goes to the command responses only.
  virtual void DefaultCommandProcessing(Message& message);
  // Calls the response bound to a control id directly; false when none.
  bool CallControlResponse(int id, Message& message);
  // Whether a response is bound to that message number.
  bool HasMessageResponse(unsigned number) const;
  // What a control's own object does with a notification it sent, before
  // the parent's response for its id runs; the base does nothing.
  virtual void ControlNotification(Message& message);

  // Window operations.
  void SetCaption(std::string_view text);
  std::string GetCaption() const;
  void Show(int showCommand);  // SW_SHOWNORMAL, SW_MINIMIZE, SW_RESTORE, SW_HIDE.
  bool IsMinimized() const;
  bool IsVisible() const;
  void SetFocus();
  // Destroys the window and its owned windows, then releases this object
  // (after the current dispatch returns when called inside a response).
  void Destroy();
  // Whether Destroy has run (the object may still wait to be deleted).
  bool IsDestroyed() const { return isDestroyed_; }
  // Whether the window may close; the base asks every owned window that
  // still has one.
  virtual bool CanClose();

  // A child's part of the set-up of its parent's window (a control links
  // itself to its window there); the base does nothing.
  virtual void SetupInParentWindow(WindowPeer& parentWindow);
  // What becomes of this child's window when its parent's window goes; the
  // base destroys it.
  virtual void ParentWindowGoing();

  // Called with every window object as it is destroyed (or deleted without
  // having been destroyed); the application forgets its main window there.
  // Empty for none.
  static void SetWindowGoneHandler(std::function<void(WindowObject&)> handler);

  // Window-system side; for platform use only.
  WindowPeer* Peer() const { return peer_; }
  void AttachPeer(WindowPeer* peer) { peer_ = peer; }
  void AddChild(WindowObject* child);
  void RemoveChild(WindowObject* child);

 protected:
  // Binds a member function to a control id (WM_COMMAND from that control).
  template <class T>
  void BindControlResponse(int id, void (T::*method)(Message&)) {
    controlResponses_[id] = [this, method](Message& m) { (static_cast<T*>(this)->*method)(m); };
  }
  // Binds a member function to a message number.
  template <class T>
  void BindMessageResponse(unsigned number, void (T::*method)(Message&)) {
    messageResponses_[number] = [this, method](Message& m) { (static_cast<T*>(this)->*method)(m); };
  }
  // Binds a member function to a command id that comes without a control.
  template <class T>
  void BindCommandResponse(int id, void (T::*method)(Message&)) {
    commandResponses_[id] = [this, method](Message& m) { (static_cast<T*>(this)->*method)(m); };
  }
  // Default processing of a message with no response bound.
  virtual void DefaultProcessing(Message& message);
  // Leaves the parent: it no longer owns this object.
  void DetachFromParent();

 private:
  // Destroys the owned windows (a modal run they hold ends and survives),
  // then lets this object's window go.
  void ReleaseWindows();

  WindowObject* parent_;
  std::string templateName_;
  std::vector<WindowObject*> children_;
  WindowPeer* peer_ = nullptr;
  bool isDestroyed_ = false;
  std::map<int, Response> controlResponses_;
  std::map<int, Response> commandResponses_;
  std::map<unsigned, Response> messageResponses_;
};

// Delivers a message from the window system to an object's responses, with
// the after-dispatch work when it returns to the loop.
void DeliverMessage(WindowObject& target, Message& message);

}  // namespace platform
