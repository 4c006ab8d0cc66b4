#pragma once
// Clang's thread-safety attributes under short names, so that the fields a
// lock guards and the functions that need it are checked at compile time
// (scripts/check-thread-safety.sh); other compilers see nothing.

#if defined(__clang__)
#define SEEKPAD_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define SEEKPAD_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are locks.
#define CAPABILITY(name) SEEKPAD_THREAD_ATTRIBUTE(capability(name))
// A type that holds a lock for its own lifetime.
#define SCOPED_CAPABILITY SEEKPAD_THREAD_ATTRIBUTE(scoped_lockable)
// A field read or written only with the lock held.
#define GUARDED_BY(lock) SEEKPAD_THREAD_ATTRIBUTE(guarded_by(lock))
// A function called only with the lock held, which it holds again on return.
#define REQUIRES(...) SEEKPAD_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function that takes the lock itself, so the caller must not hold it.
#define EXCLUDES(...) SEEKPAD_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) SEEKPAD_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) SEEKPAD_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) SEEKPAD_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
