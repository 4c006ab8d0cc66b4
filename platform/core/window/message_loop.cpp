// Nested message loops over the back end's: only the innermost running loop
// can be ended there, so an outer one that was quit ends when it is innermost.

#include "platform/core/window/message_loop.h"

#include <vector>

#include "platform/core/window/window_system.h"

namespace platform {
namespace {

// The loops running now, innermost last.
std::vector<MessageLoop*>& RunningLoops() {
  static std::vector<MessageLoop*> loops;
  return loops;
}

}  // namespace

void MessageLoop::Run() {
  WindowSystem* windowSystem = CurrentWindowSystem();
  if (isQuit_ || windowSystem == nullptr) {
    return;
  }
  std::vector<MessageLoop*>& loops = RunningLoops();
  loops.push_back(this);
  windowSystem->RunLoop();
  loops.pop_back();
  // A loop quit while this one ran inside it ends now.
  if (!loops.empty() && loops.back()->isQuit_) {
    windowSystem->QuitLoop();
  }
}

void MessageLoop::Quit() {
  if (isQuit_) {
    return;
  }
  isQuit_ = true;
  const std::vector<MessageLoop*>& loops = RunningLoops();
  if (!loops.empty() && loops.back() == this) {
    CurrentWindowSystem()->QuitLoop();
  }
}

}  // namespace platform
