// Dispatch depth, the after-dispatch work and deferred deletion.

#include "platform/core/window/dispatch_scope.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {
namespace {

int depth = 0;
// The depth at which the innermost running loop dispatches: a message that
// returns to it has returned to a message loop.
int loopBase = 0;
std::vector<DeferredDeletable*> pendingDeletes;
std::function<void()> pendingScheduler;
std::function<void()> afterDispatchWork;

void ScheduleDeletes() {
  if (depth != 0 || pendingDeletes.empty()) {
    return;
  }
  if (pendingScheduler) {
    pendingScheduler();
  } else {
    RunPendingDeletes();
  }
}

}  // namespace

DispatchScope::DispatchScope(Kind kind) : kind_(kind) {
  ++depth;
  if (kind_ == Kind::ModalLoop) {
    savedLoopBase_ = loopBase;
    loopBase = depth;
  }
}

DispatchScope::~DispatchScope() {
  if (kind_ == Kind::ModalLoop) {
    loopBase = savedLoopBase_;
  }
  --depth;
  if (depth == loopBase) {
    RunAfterDispatchWork();
    ScheduleDeletes();
  }
}

bool DispatchScope::IsDispatching() { return depth > 0; }

void DeleteAfterDispatch(DeferredDeletable* object) {
  if (depth == 0) {
    delete object;
    return;
  }
  if (std::find(pendingDeletes.begin(), pendingDeletes.end(), object) == pendingDeletes.end()) {
    pendingDeletes.push_back(object);
  }
}

void ForgetPendingDelete(DeferredDeletable* object) { std::erase(pendingDeletes, object); }

void RunPendingDeletes() {
  // A destructor may queue further objects; take them in turn.
  while (depth == 0 && !pendingDeletes.empty()) {
    DeferredDeletable* object = pendingDeletes.front();
    pendingDeletes.erase(pendingDeletes.begin());
    delete object;
  }
}

void SetPendingDeleteScheduler(std::function<void()> scheduler) {
  pendingScheduler = std::move(scheduler);
}

void SetAfterDispatchWork(std::function<void()> work) { afterDispatchWork = std::move(work); }

void RunAfterDispatchWork() {
  if (afterDispatchWork) {
    afterDispatchWork();
  }
}

}  // namespace platform
