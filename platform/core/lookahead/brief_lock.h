#pragma once
// A lock that is held for a few microseconds at a time by many threads. A
// waiter spins a moment while the holder finishes, as a hand-over through
// the kernel costs the wake-up of the next thread, longer than the work done
// under the lock; past that it sleeps on a futex until the holder lets go.
// Spinning longer, or yielding, pays nowhere: where every core is busy the
// holder may not be running, and a waiter that keeps the processor only
// delays it.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/core/posix/thread_annotations.h"

namespace platform {

class CAPABILITY("mutex") BriefLock {
 public:
  void lock() ACQUIRE() {
    int free = Free;
    if (state_.compare_exchange_strong(free, Held, std::memory_order_acquire)) {
      return;
    }
    for (int spins = 0; spins < SpinsBeforeSleep; ++spins) {
      Pause();
      free = Free;
      if (state_.load(std::memory_order_relaxed) == Free &&
          state_.compare_exchange_weak(free, Held, std::memory_order_acquire)) {
        return;
      }
    }
    // Taken as contended, so that whoever lets go next wakes a sleeper.
    while (state_.exchange(Contended, std::memory_order_acquire) != Free) {
      syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAIT_PRIVATE, Contended, nullptr,
              nullptr, 0);
    }
  }
  bool try_lock() TRY_ACQUIRE(true) {
    int free = Free;
    return state_.load(std::memory_order_relaxed) == Free &&
           state_.compare_exchange_strong(free, Held, std::memory_order_acquire);
  }
  void unlock() RELEASE() {
    if (state_.exchange(Free, std::memory_order_release) == Contended) {
      syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
              0);
    }
  }

 private:
  // Free; held with no one asleep; held, and someone may be asleep.
  static constexpr int Free = 0;
  static constexpr int Held = 1;
  static constexpr int Contended = 2;
  // About what a holder's few microseconds take.
  static constexpr int SpinsBeforeSleep = 100;

  // Tells the processor that this is a spin, so that it saves power and
  // lets the other thread of its core run.
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  // The futex word: an int, as the kernel reads it.
  std::atomic<int> state_ = Free;
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
};

// Holds a BriefLock from its making to its end, and may let it go and take
// it again meanwhile (a condition variable's wait does).
class SCOPED_CAPABILITY BriefLockHold {
 public:
  explicit BriefLockHold(BriefLock& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
  ~BriefLockHold() RELEASE() {
    if (held_) {
      lock_.unlock();
    }
  }
  BriefLockHold(const BriefLockHold&) = delete;
  BriefLockHold& operator=(const BriefLockHold&) = delete;

  void lock() ACQUIRE() {
    lock_.lock();
    held_ = true;
  }
  void unlock() RELEASE() {
    held_ = false;
    lock_.unlock();
  }

 private:
  BriefLock& lock_;
  bool held_ = true;
};

}  // namespace platform
