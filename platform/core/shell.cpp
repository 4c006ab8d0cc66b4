/*
 * Opens a file by starting a program for it on a POSIX system, with numeric results in the style
 * of the Windows call. The path is first turned into a host path and checked; then either the
 * program listed for its extension or the file itself becomes the argument list. The program is
 * looked up before any fork, and a double fork starts it detached. Errors travel as errno values,
 * from the child through a pipe, and become result codes at the end. An override, when set,
 * replaces all of this.
 */
#include "platform/core/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/drives.h"
#include "platform/core/home_directory.h"
#include "platform/core/profile.h"

extern char** environ;

namespace platform {
namespace {

// The shell's results.
constexpr int kOutOfResources = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kOutOfMemory = 8;
constexpr int kBadFormat = 11;
constexpr int kNoAssociation = 31;
// Follows the Windows convention that a result above 32 means success; the codes above are all
// failures.
constexpr int kStarted = 33;

// The static is built on first use, so it is ready even when called during static initialization.
// The reference lets the setter replace the function in place.
std::function<int(std::string_view)>& Override() {
  static std::function<int(std::string_view)> override;
  return override;
}

// Several errno values share a code, and one not listed gives 0, which is still a failure. EAGAIN,
// which fork gives at a process limit, counts as lack of memory.
int ResultOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EISDIR:
      return kAccessDenied;
    case ENOEXEC:
      return kBadFormat;
    case ENOMEM:
    case EAGAIN:
      return kOutOfMemory;
    default:
      return kOutOfResources;
  }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Runs of blanks separate words, and quotes have no special meaning.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    // Trailing blanks leave an empty range here, which must not become a word.
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The file a program name starts, found as execvp would, but here in the
// launcher: the child of a fork may do nothing that allocates. 0 or the
// error the search ended with.
int FindProgram(const std::string& name, std::string* path) {
  // A name with a slash is not searched for or checked; a bad one shows up when execve fails.
  if (name.find('/') != std::string::npos) {
    *path = name;
    return 0;
  }
  const char* searchPath = std::getenv("PATH");
  std::string directories = (searchPath != nullptr && searchPath[0] != '\0')
                                ? searchPath
                                : "/usr/local/bin:/usr/bin:/bin";
  int error = ENOENT;
  std::size_t at = 0;
  while (at <= directories.size()) {
    std::size_t end = directories.find(':', at);
    if (end == std::string::npos) end = directories.size();
    std::string directory = directories.substr(at, end - at);
    at = end + 1;
    // An empty entry would mean the working directory: never searched.
    if (directory.empty()) continue;
    std::string candidate = directory + "/" + name;
    struct stat status {};
    // Directories usually have the execute bit too, so they must be passed over before the access
    // test.
    if (stat(candidate.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
    if (faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
      *path = candidate;
      return 0;
    }
    // The search goes on, but if nothing later fits, the result is access denied rather than file
    // not found.
    error = EACCES;
  }
  return error;
}

void WriteError(int pipe, int error) {
  // An int is far below the size up to which pipe writes are atomic, so it arrives whole or not at
  // all; only an interrupted call needs repeating.
  while (write(pipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
}

// Starts a program detached from the launcher: an intermediate child makes a
// session of its own, forks the program and ends at once, so the program is
// never the launcher's child and leaves no zombie. A close-on-exec pipe
// tells whether the exec happened, without waiting for the program itself.
int Start(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingDirectory) {
  // Built before the fork because it allocates. The pointers refer to the strings in arguments,
  // which must stay unchanged until execve.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return ResultOfErrno(errno);
  pid_t intermediate = fork();
  if (intermediate < 0) {
    // Saved first, since close may overwrite errno.
    int error = errno;
    close(report[0]);
    close(report[1]);
    return ResultOfErrno(error);
  }
  if (intermediate == 0) {
    // Only async-signal-safe calls from here on: the launcher may have threads.
    close(report[0]);
    // Works because a newly forked child leads no process group. The program, forked afterwards,
    // is not the session leader and so does not pick up a controlling terminal by opening one.
    setsid();
    pid_t launched = fork();
    if (launched < 0) {
      WriteError(report[1], errno);
      _exit(1);
    }
    // _exit skips the exit handlers and stdio buffers copied from the launcher, which would
    // otherwise run or be flushed twice.
    if (launched > 0) _exit(0);

    if (chdir(workingDirectory.c_str()) != 0 && chdir("/") != 0) {
      WriteError(report[1], errno);
      _exit(127);
    }
    // The launcher's descriptors, signal mask and ignored signals are not
    // the program's business.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    int nullInput = open("/dev/null", O_RDONLY);
    // If the launcher had closed descriptor 0, open returns 0 itself; closing it then would leave
    // the program without standard input.
    if (nullInput >= 0 && nullInput != STDIN_FILENO) {
      dup2(nullInput, STDIN_FILENO);
      close(nullInput);
    }
    // Exec resets caught signals by itself, but ignored ones and the mask would pass to the
    // program. The calls for SIGKILL and SIGSTOP fail without effect.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
      sigaction(signalNumber, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execve(program.c_str(), argv.data(), environ);
    // Reached only when execve failed. The pipe is still open, because close_range merely marked
    // descriptors for closing at exec.
    WriteError(report[1], errno);
    _exit(127);
  }

  // The launcher's own write end must go, or the read below would never see the end of the pipe
  // after a successful exec.
  close(report[1]);
  int status = 0;
  // Reaps the intermediate child, which ends right after its fork. Its status is not needed, as
  // failures come through the pipe.
  while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t received;
  do {
    received = read(report[0], &error, sizeof error);
  } while (received < 0 && errno == EINTR);
  close(report[0]);
  // A whole int is the child's errno. End of file, a result of 0, means exec closed the last write
  // end.
  if (received == static_cast<ssize_t>(sizeof error)) return ResultOfErrno(error);
  return kStarted;
}

}  // namespace

int ShellExecute(const WindowObject* /*owner*/, std::optional<std::string_view> operation,
                 std::string_view file, std::optional<std::string_view> parameters,
                 std::string_view directory, int /*showCommand*/) {
  // The override gets the file name as passed in, before any check or conversion.
  if (Override()) return Override()(file);
  if (operation && !operation->empty() && !EqualsIgnoringCase(*operation, "open"))
    return kNoAssociation;

  std::optional<std::string> host = HostPath(file);
  if (!host) return kPathNotFound;
  struct stat status {};
  if (stat(host->c_str(), &status) != 0) return ResultOfErrno(errno);
  // Directories and devices have no program to open them, so they give 31.
  if (!S_ISREG(status.st_mode)) return kNoAssociation;
  if (faccessat(AT_FDCWD, host->c_str(), R_OK, AT_EACCESS) != 0) return ResultOfErrno(errno);

  std::string extension;
  SplitPath(*host, nullptr, nullptr, &extension);
  std::optional<std::string> association;
  // An empty extension or a lone dot is not looked up; .txt is looked up as txt.
  if (extension.size() > 1)
    association = ProfileValue("Extensions", std::string_view(extension).substr(1));

  std::vector<std::string> arguments;
  if (association) {
    arguments = SplitWords(*association);
    bool placed = false;
    for (std::string& word : arguments) {
      // The word's `^.ext` stands for the file.
      if (std::size_t caret = word.find('^'); caret != std::string::npos) {
        // Replaces from the caret to the end of the word, so -f^.txt becomes -f and the path. As
        // the words are already split, a path with blanks stays one argument.
        word.replace(caret, std::string::npos, *host);
        placed = true;
      }
    }
    // An association of blanks alone gives no words, and front() below needs one.
    if (arguments.empty()) return kNoAssociation;
    if (!placed) arguments.push_back(*host);
    // A program named by a DOS path lies on a drive.
    std::string& program = arguments.front();
    if (program.find('\\') != std::string::npos || (program.size() >= 2 && program[1] == ':')) {
      std::optional<std::string> programHost = HostPath(program);
      if (!programHost) return kFileNotFound;
      program = *programHost;
    }
  } else if (faccessat(AT_FDCWD, host->c_str(), X_OK, AT_EACCESS) == 0) {
    // Without an association, an executable file is run itself, and only here do the parameters
    // become arguments.
    arguments.push_back(*host);
    if (parameters) {
      for (std::string& word : SplitWords(*parameters)) arguments.push_back(std::move(word));
    }
  } else {
    return kNoAssociation;
  }

  std::string program;
  // Only the path to execute is resolved; the program still sees the name as listed as its
  // argv[0].
  if (int error = FindProgram(arguments.front(), &program); error != 0) return ResultOfErrno(error);

  std::optional<std::string> workingDirectory = HostPath(directory);
  // An unusable directory does not stop the launch; the program starts in the home directory.
  if (!workingDirectory || !IsDirectory(*workingDirectory)) workingDirectory = HomeDirectory();
  return Start(program, arguments, *workingDirectory);
}

// An empty function brings back the normal launch.
void SetShellExecuteOverride(std::function<int(std::string_view file)> override) {
  Override() = std::move(override);
}

}  // namespace platform
