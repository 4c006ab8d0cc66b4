#pragma once
// A lock that is held for a few microseconds at a time by many threads. A
// waiter spins while the holder finishes and yields the processor when that
// takes long; it never sleeps in the kernel: with a lock whose waiters
// sleep, each hand-over costs the wake-up of the next thread, far longer
// than the work done under the lock, and the waiters pile up.

#include <atomic>
#include <thread>

#include "platform/core/posix/thread_annotations.h"

namespace platform {

class CAPABILITY("mutex") BriefLock {
 public:
  void lock() ACQUIRE() {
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
  bool try_lock() TRY_ACQUIRE(true) {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
  }
  void unlock() RELEASE() { locked_.store(false, std::memory_order_release); }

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
