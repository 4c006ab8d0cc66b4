// Window objects: ownership, response lookup and WM_COMMAND routing.

#include "platform/core/window_object.h"

#include <algorithm>

#include "platform/core/application.h"
#include "platform/core/control.h"
#include "platform/core/dialog.h"
#include "platform/core/dispatch_scope.h"
#include "platform/core/window_peer.h"
#include "platform/core/windows_constants.h"

namespace platform {

// Links window objects to their parents, routes their messages and tears them down. A message goes
// from Dispatch to the response for its number, or else through the default processing to the
// command or control responses. Teardown treats children by kind: controls just lose their peer,
// modal dialogs are ended and detached, and others that have a window are destroyed. The
// isDestroyed_ flag lets this happen once per object, whether Destroy or the destructor starts it.
WindowObject::WindowObject(WindowObject* parent, std::string_view templateName)
    : parent_(parent), templateName_(templateName) {
  if (parent_ != nullptr) parent_->AddChild(this);
}

WindowObject::~WindowObject() {
  ForgetPendingDelete(this);
  if (!isDestroyed_) {
    isDestroyed_ = true;
    ReleaseWindows();
    NoteGone();
  }
  std::vector<WindowObject*> children;
  children.swap(children_);
  // What ReleaseWindows left attached, such as controls and children without a window, is deleted
  // here. With parent_ cleared, their destructors do not reach back into this object.
  for (WindowObject* child : children) {
    child->parent_ = nullptr;
    delete child;
  }
  if (parent_ != nullptr) parent_->RemoveChild(this);
}

WindowObject* WindowObject::ChildWithId(int id) const {
  for (WindowObject* child : children_) {
    if (child->ControlId() == id) return child;
  }
  return nullptr;
}

void WindowObject::Dispatch(Message& message) {
  // Whoever calls, a window destroyed by the response outlives the call.
  DispatchScope scope;
  auto it = messageResponses_.find(message.number);
  if (it != messageResponses_.end()) {
    // The default processing is skipped once a response is bound, so a WM_COMMAND response takes
    // over the routing by id as well.
    it->second(message);
    return;
  }
  DefaultProcessing(message);
}

void WindowObject::DefaultProcessing(Message& message) {
  if (message.number == WM_COMMAND) DefaultCommandProcessing(message);
}

void WindowObject::DefaultCommandProcessing(Message& message) {
  if (!message.fromControl) {
    auto it = commandResponses_.find(message.controlId);
    if (it != commandResponses_.end()) it->second(message);
    return;
  }
  // The control's own object acts first, so the parent's response sees the state it leaves.
  // Without such an object the parent's response still runs.
  if (WindowObject* control = ChildWithId(message.controlId)) control->ControlNotification(message);
  CallControlResponse(message.controlId, message);
}

void WindowObject::ControlNotification(Message&) {}

bool WindowObject::CallControlResponse(int id, Message& message) {
  auto it = controlResponses_.find(id);
  if (it == controlResponses_.end()) return false;
  // Keeps a scope open for direct callers too, who do not come through Dispatch.
  DispatchScope scope;
  it->second(message);
  return true;
}

bool WindowObject::HasMessageResponse(unsigned number) const {
  return messageResponses_.contains(number);
}

void WindowObject::SetCaption(std::string_view text) {
  if (peer_ != nullptr) peer_->SetText(text);
}

std::string WindowObject::GetCaption() const {
  return peer_ != nullptr ? peer_->GetText() : std::string();
}

void WindowObject::Show(int showCommand) {
  if (peer_ != nullptr) peer_->Show(showCommand);
}

bool WindowObject::IsMinimized() const { return peer_ != nullptr && peer_->IsMinimized(); }

bool WindowObject::IsVisible() const { return peer_ != nullptr && peer_->IsVisible(); }

void WindowObject::SetFocus() {
  if (peer_ != nullptr) peer_->SetFocus();
}

void WindowObject::Destroy() {
  if (isDestroyed_) return;
  // Raised before the windows go, so that a second Destroy made during the teardown does nothing.
  isDestroyed_ = true;
  ReleaseWindows();
  // Leaves the parent before the deferred delete, so the parent's destructor cannot delete this
  // object a second time.
  if (parent_ != nullptr) {
    parent_->RemoveChild(this);
    parent_ = nullptr;
  }
  NoteGone();
  DeleteAfterDispatch(this);
}

void WindowObject::ReleaseWindows() {
  // A copy, because Destroy and the modal branch both take children out of children_ during the
  // loop.
  const std::vector<WindowObject*> children = children_;
  for (WindowObject* child : children) {
    if (dynamic_cast<Control*>(child) != nullptr) {
      // A control's window belongs to this window's side and goes with it.
      child->peer_ = nullptr;
      continue;
    }
    auto* dialog = dynamic_cast<Dialog*>(child);
    // Has to be tested before the general case below, whose Destroy would queue a delete for an
    // object that the run deletes itself.
    if (dialog != nullptr && dialog->IsModal()) {
      // The run owns its dialog object: it ends now and deletes it itself.
      dialog->EndDialog(IDCANCEL);
      RemoveChild(dialog);
      // The dialog can outlive this object until its run returns, so it must not keep a pointer to
      // it.
      dialog->parent_ = nullptr;
      continue;
    }
    if (child->HasWindow()) child->Destroy();
  }
  if (peer_ != nullptr) {
    WindowPeer* peer = peer_;
    // Cleared before the release, so nothing called from there can reach the departing peer
    // through this object.
    peer_ = nullptr;
    peer->Release();
  }
}

void WindowObject::NoteGone() {
  Application* application = TheApplication();
  // Compares addresses only, and there may be no application at all, in which case nobody is told.
  if (application != nullptr && application->GetMainWindow() == this) {
    application->NoteMainWindowDestroyed();
  }
}

void WindowObject::AddChild(WindowObject* child) {
  // Adding a child twice keeps one entry, so the destructor deletes it once.
  if (std::find(children_.begin(), children_.end(), child) == children_.end()) {
    children_.push_back(child);
  }
}

void WindowObject::RemoveChild(WindowObject* child) { std::erase(children_, child); }

}  // namespace platform
