#pragma once
// Bookkeeping of the dispatch of messages: how deep the program is inside its
// responses, the work that follows each dispatch, and the window objects that
// wait to be deleted until no response of theirs can still be running.

namespace platform {

class WindowObject;

class DispatchScope {
 public:
  enum class Kind {
    Message,    // One message delivered to a response.
    ModalLoop,  // A modal run: messages inside it return to its loop.
  };

  explicit DispatchScope(Kind kind = Kind::Message);
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

  // Whether any response is running now.
  static bool IsDispatching();

 private:
  Kind kind_;
  int savedLoopBase_ = 0;
};

// Deletes the object now when no response runs, else once the outermost
// dispatch has returned to the loop.
void DeleteAfterDispatch(WindowObject* object);
// An object deleted by other means no longer waits.
void ForgetPendingDelete(WindowObject* object);
// Deletes the waiting objects, when no response runs.
void RunPendingDeletes();
// The window-system side's way of running RunPendingDeletes from its loop
// (never from inside the signal that led to the destruction).
void SetPendingDeleteScheduler(void (*scheduler)());
// The work after each dispatch: writes changed profiles to their files.
void RunAfterDispatchWork();

}  // namespace platform

namespace platform {

struct Message;

// Delivers a message from the window system to an object's responses, with
// the after-dispatch work when it returns to the loop.
void DeliverMessage(WindowObject& target, Message& message);

}  // namespace platform
