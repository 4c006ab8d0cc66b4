// Window objects: ownership, response lookup and WM_COMMAND routing.

#include "platform/core/window/window_object.h"

#include <algorithm>
#include <utility>

#include "platform/core/window/dispatch_scope.h"
#include "platform/core/window/modal_runs.h"
#include "platform/core/window/window_peer.h"
#include "platform/core/window/windows_constants.h"

namespace platform {
namespace {

// Routes messages to bound responses and takes window trees down in a fixed order. Dispatch tries
// the message number first, then the default processing, which splits WM_COMMAND between command
// and control responses. Destroy and the destructor share ReleaseWindows and the isDestroyed_
// flag, so an object's teardown and its call to the gone handler happen once, whichever comes
// first. A null peer_ means that there is no window; the window operations then do nothing or
// return an empty or false result.
std::function<void(WindowObject&)>& WindowGoneHandler() {
  static std::function<void(WindowObject&)> handler;
  return handler;
}

void NoteGone(WindowObject& object) {
  if (WindowGoneHandler()) {
    WindowGoneHandler()(object);
  }
}

}  // namespace

void WindowObject::SetWindowGoneHandler(std::function<void(WindowObject&)> handler) {
  WindowGoneHandler() = std::move(handler);
}

WindowObject::WindowObject(WindowObject* parent, std::string_view templateName)
    : parent_(parent), templateName_(templateName) {
  if (parent_ != nullptr) {
    parent_->AddChild(this);
  }
}

WindowObject::~WindowObject() {
  ForgetPendingDelete(this);
  if (!isDestroyed_) {
    isDestroyed_ = true;
    ReleaseWindows();
    NoteGone(*this);
  }
  std::vector<WindowObject*> children;
  children.swap(children_);
  // Children that left during ReleaseWindows are no longer in the list, so this deletes the rest.
  // Clearing parent_ first keeps a child's destructor from calling back into this half-destroyed
  // object.
  for (WindowObject* child : children) {
    child->parent_ = nullptr;
    delete child;
  }
  if (parent_ != nullptr) {
    parent_->RemoveChild(this);
  }
}

// The first attached child wins when ids repeat. Objects that are not controls report 0, so
// looking up 0 can find a plain child window.
WindowObject* WindowObject::ChildWithId(int id) const {
  for (WindowObject* child : children_) {
    if (child->ControlId() == id) {
      return child;
    }
  }
  return nullptr;
}

void WindowObject::Dispatch(Message& message) {
  // Whoever calls, a window destroyed by the response outlives the call.
  DispatchScope scope;
  auto it = messageResponses_.find(message.number);
  if (it != messageResponses_.end()) {
    // A bound response replaces the default processing: one bound to WM_COMMAND stops the routing
    // by id unless it calls DefaultCommandProcessing itself.
    it->second(message);
    return;
  }
  DefaultProcessing(message);
}

void WindowObject::DefaultProcessing(Message& message) {
  if (message.number == WM_COMMAND) {
    DefaultCommandProcessing(message);
  }
}

void WindowObject::DefaultCommandProcessing(Message& message) {
  if (!message.fromControl) {
    auto it = commandResponses_.find(message.controlId);
    if (it != commandResponses_.end()) {
      it->second(message);
    }
    return;
  }
  if (WindowObject* control = ChildWithId(message.controlId)) {
    control->ControlNotification(message);
  }
  // Runs even when no child object has the id, so a response can serve a template control that has
  // no object.
  CallControlResponse(message.controlId, message);
}

void WindowObject::ControlNotification(Message&) {}

bool WindowObject::CallControlResponse(int id, Message& message) {
  auto it = controlResponses_.find(id);
  if (it == controlResponses_.end()) {
    return false;
  }
  // Opened here as well because callers can come straight in, without Dispatch around them.
  DispatchScope scope;
  it->second(message);
  return true;
}

bool WindowObject::HasMessageResponse(unsigned number) const {
  return messageResponses_.contains(number);
}

void WindowObject::SetCaption(std::string_view text) {
  if (peer_ != nullptr) {
    peer_->SetText(text);
  }
}

std::string WindowObject::GetCaption() const {
  return peer_ != nullptr ? peer_->GetText() : std::string();
}

void WindowObject::Show(int showCommand) {
  if (peer_ != nullptr) {
    peer_->Show(showCommand);
  }
}

bool WindowObject::IsMinimized() const { return peer_ != nullptr && peer_->IsMinimized(); }

bool WindowObject::IsVisible() const { return peer_ != nullptr && peer_->IsVisible(); }

void WindowObject::SetFocus() {
  if (peer_ != nullptr) {
    peer_->SetFocus();
  }
}

void WindowObject::Destroy() {
  if (isDestroyed_) {
    return;
  }
  // Set before any window goes, so a nested Destroy returns at once and the later destructor skips
  // the teardown.
  isDestroyed_ = true;
  ReleaseWindows();
  // Must come before the deferred delete: a parent deleted in the meantime would otherwise delete
  // this object too.
  DetachFromParent();
  NoteGone(*this);
  DeleteAfterDispatch(this);
}

bool WindowObject::CanClose() {
  for (WindowObject* child : children_) {
    if (child->HasWindow() && !child->CanClose()) {
      return false;
    }
  }
  return true;
}

void WindowObject::SetupInParentWindow(WindowPeer&) {}

void WindowObject::ParentWindowGoing() {
  // A child without a window stays attached and is deleted with the parent object instead.
  if (HasWindow()) {
    Destroy();
  }
}

void WindowObject::DetachFromParent() {
  if (parent_ == nullptr) {
    return;
  }
  parent_->RemoveChild(this);
  parent_ = nullptr;
}

void WindowObject::ReleaseWindows() {
  // Iterates over a copy, since a child that is destroyed removes itself from children_.
  const std::vector<WindowObject*> children = children_;
  for (WindowObject* child : children) {
    child->ParentWindowGoing();
  }
  if (peer_ != nullptr) {
    WindowPeer* peer = peer_;
    // Cleared first, so code called back from the next two steps finds no window here. The modal
    // runs are told while the peer has not yet been released.
    peer_ = nullptr;
    NoteModalWindowGoing(*peer);
    peer->Release();
  }
}

void WindowObject::AddChild(WindowObject* child) {
  if (std::find(children_.begin(), children_.end(), child) == children_.end()) {
    children_.push_back(child);
  }
}

void WindowObject::RemoveChild(WindowObject* child) { std::erase(children_, child); }

void DeliverMessage(WindowObject& target, Message& message) {
  DispatchScope scope;
  target.Dispatch(message);
}

}  // namespace platform
