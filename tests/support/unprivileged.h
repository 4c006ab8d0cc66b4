#pragma once
// Runs a check as an unprivileged user: as root (CI, these machines) the
// permission bits a test sets up would stop nothing.

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The exit code that says the child could not give up its rights.
inline constexpr int kCannotDropRights = 77;

// Runs `body` in a child process, as "nobody" when the test runs as root, and
// returns its result (0 when every check held, else the number of the first
// that failed), or kCannotDropRights.
inline int RunUnprivileged(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgroups(0, nullptr) != 0 ||
          setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
          setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)
        _exit(kCannotDropRights);
    }
    _exit(body());
  }
  if (child < 0) return kCannotDropRights;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}
