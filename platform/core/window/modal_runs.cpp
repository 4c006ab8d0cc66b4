// The one stack of modal runs.

#include "platform/core/window/modal_runs.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/window/dispatch_scope.h"
#include "platform/core/window/message_loop.h"
#include "platform/core/window/window_peer.h"
#include "platform/core/window/windows_constants.h"

namespace platform {
namespace {

struct ModalRun {
  WindowPeer* window = nullptr;  // Null once the window has gone.
  WindowPeer* owner = nullptr;   // Null for none, or once the owner has gone.
  MessageLoop loop;
};

// Innermost last; a run's address holds while nested runs come and go.
std::vector<std::unique_ptr<ModalRun>>& Runs() {
  static std::vector<std::unique_ptr<ModalRun>> runs;
  return runs;
}

}  // namespace

void RunModal(WindowPeer& window, WindowPeer* owner, const std::function<void()>& shown) {
  // Member by member: clang has no parenthesised aggregate initialisation yet.
  Runs().push_back(std::make_unique<ModalRun>());
  ModalRun* run = Runs().back().get();
  run->window = &window;
  run->owner = owner;
  window.Show(SW_SHOWNORMAL);
  {
    // Messages of the run return to its loop; nothing the run deletes goes
    // before the run has returned.
    DispatchScope scope(DispatchScope::Kind::ModalLoop);
    if (shown) {
      shown();
    }
    run->loop.Run();
  }
  std::erase_if(Runs(), [run](const std::unique_ptr<ModalRun>& r) { return r.get() == run; });
}

void EndModalRun(const WindowPeer& window) {
  for (const std::unique_ptr<ModalRun>& run : Runs()) {
    if (run->window == &window) {
      run->loop.Quit();
    }
  }
}

void NoteModalWindowGoing(const WindowPeer& window) {
  for (const std::unique_ptr<ModalRun>& run : Runs()) {
    if (run->window == &window || run->owner == &window) {
      run->loop.Quit();
    }
    if (run->window == &window) {
      run->window = nullptr;
    }
    if (run->owner == &window) {
      run->owner = nullptr;
    }
  }
}

bool IsBlockedByModalRun(const WindowPeer* window) {
  return window != nullptr &&
         std::any_of(Runs().begin(), Runs().end(), [window](const std::unique_ptr<ModalRun>& run) {
           return run->owner == window && !run->loop.IsQuit();
         });
}

WindowPeer* ModalWindowOwnedBy(const WindowPeer* owner) {
  for (auto it = Runs().rbegin(); it != Runs().rend(); ++it) {
    if ((*it)->owner == owner && owner != nullptr && !(*it)->loop.IsQuit()) {
      return (*it)->window;
    }
  }
  return nullptr;
}

WindowPeer* WindowTakingInputFor(WindowPeer* window) {
  // Each step goes to a run further in, so the walk ends.
  while (WindowPeer* modal = ModalWindowOwnedBy(window)) {
    window = modal;
  }
  return window;
}

}  // namespace platform
