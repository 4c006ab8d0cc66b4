#pragma once
// A lock that is held for a few microseconds at a time by many threads. A
// waiter spins while the holder finishes and yields the processor when that
// takes long; it never sleeps in the kernel: with a lock whose waiters
// sleep, each hand-over costs the wake-up of the next thread, far longer
// than the work done under the lock, and the waiters pile up.

#include <atomic>
#include <thread>

namespace platform {

class BriefLock {
 public:
  void lock() {
    for (int spins = 0; locked_.exchange(true, std::memory_order_acquire);) {
      while (locked_.load(std::memory_order_relaxed)) {
        if (++spins < SpinsBeforeYield) {
          Pause();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  bool try_lock() {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
  }
  void unlock() { locked_.store(false, std::memory_order_release); }

 private:
  static constexpr int SpinsBeforeYield = 128;

  // Tells the processor that this is a spin, so that it saves power and
  // lets the other thread of its core run.
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  std::atomic<bool> locked_ = false;
};

}  // namespace platform
