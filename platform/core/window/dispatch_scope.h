#pragma once
// Bookkeeping of the dispatch of messages: how deep the program is inside its
// responses, the work that follows each dispatch, and the objects that wait
// to be deleted until no response of theirs can still be running.

#include <functional>

namespace platform {

// An object whose deletion may wait until the dispatch has returned to the
// loop (window objects).
class DeferredDeletable {
 public:
  virtual ~DeferredDeletable() = default;
};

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
void DeleteAfterDispatch(DeferredDeletable* object);
// An object deleted by other means no longer waits.
void ForgetPendingDelete(DeferredDeletable* object);
// Deletes the waiting objects, when no response runs.
void RunPendingDeletes();
// The window-system side's way of running RunPendingDeletes from its loop
// (never from inside the signal that led to the destruction).
void SetPendingDeleteScheduler(std::function<void()> scheduler);
// Sets the work that follows each dispatch back to a loop (the application
// writes changed profiles there); empty for none.
void SetAfterDispatchWork(std::function<void()> work);
// Runs the work after each dispatch now.
void RunAfterDispatchWork();

}  // namespace platform
