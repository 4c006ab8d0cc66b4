// Opening a file through its association: the argument vector and a detached child.

#include "platform/core/shell/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/drives.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/posix/home_directory.h"
#include "platform/core/posix/posix_io.h"
#include "platform/core/profile/profile.h"

extern char** environ;

namespace platform {
namespace {

// The shell's results.
constexpr int OutOfResources = 0;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int OutOfMemory = 8;
constexpr int BadFormat = 11;
constexpr int NoAssociation = 31;
constexpr int Started = 33;

std::function<int(std::string_view)>& Override() {
  static std::function<int(std::string_view)> override;
  return override;
}

int ResultOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG:
      return FileNotFound;
    case ENOTDIR:
      return PathNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EISDIR:
      return AccessDenied;
    case ENOEXEC:
      return BadFormat;
    case ENOMEM:
    case EAGAIN:
      return OutOfMemory;
    default:
      return OutOfResources;
  }
}

// Whether double quotes group words or are plain bytes.
enum class Quotes { Plain, Group };

// The words of a text, blanks between them. With Quotes::Group, a run in
// double quotes belongs to its word with the quotes removed, so that an
// association can name a program whose path holds a blank
// ("/opt/my tools/rec" "^.md").
std::vector<std::string> SplitWords(std::string_view text, Quotes quotes) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
      ++at;
    }
    if (at == text.size()) {
      break;
    }
    std::string word;
    bool quoted = false;
    for (; at < text.size() && (quoted || (text[at] != ' ' && text[at] != '\t')); ++at) {
      if (quotes == Quotes::Group && text[at] == '"') {
        quoted = !quoted;
      } else {
        word.push_back(text[at]);
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// A relative name made absolute against the launcher's working directory,
// where the lookup found it: the program changes directory before it is
// started. False when that directory has no name any more.
bool MakeAbsolute(std::string* name) {
  if (name->front() == '/') {
    return true;
  }
  std::array<char, PATH_MAX> directory{};
  if (getcwd(directory.data(), directory.size()) == nullptr) {
    return false;
  }
  std::string absolute = directory.data();
  if (absolute != "/") {
    absolute.push_back('/');
  }
  *name = absolute + *name;
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The file a program name starts, found as execvp would, but here in the
// launcher (the child of a fork may do nothing that allocates), as an
// absolute path, so the child runs exactly that file. 0 or the error the
// search ended with.
int FindProgram(const std::string& name, std::string* path) {
  if (name.find('/') != std::string::npos) {
    *path = name;
    return MakeAbsolute(path) ? 0 : ENOENT;
  }
  const char* searchPath = std::getenv("PATH");
  std::string directories = (searchPath != nullptr && searchPath[0] != '\0')
                                ? searchPath
                                : "/usr/local/bin:/usr/bin:/bin";
  int error = ENOENT;
  std::size_t at = 0;
  while (at <= directories.size()) {
    std::size_t end = directories.find(':', at);
    if (end == std::string::npos) {
      end = directories.size();
    }
    std::string directory = directories.substr(at, end - at);
    at = end + 1;
    // An empty entry would mean the working directory: never searched.
    if (directory.empty()) {
      continue;
    }
    std::string candidate = directory + "/" + name;
    struct stat status {};
    if (stat(candidate.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
      continue;
    }
    if (faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
      *path = std::move(candidate);
      return MakeAbsolute(path) ? 0 : ENOENT;
    }
    error = EACCES;
  }
  return error;
}

// Async-signal-safe: called in the forked children.
void WriteError(int pipe, int error) {
  WriteAll(pipe, std::string_view(reinterpret_cast<const char*>(&error), sizeof error));
}

// Starts a program detached from the launcher: an intermediate child makes a
// session of its own, forks the program and ends at once, so the program is
// never the launcher's child and leaves no zombie. A close-on-exec pipe
// tells whether the exec happened, without waiting for the program itself.
int Start(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingDirectory) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  // Where close_range is missing the descriptors are closed one by one, up
  // to the limit known before the fork.
  const long descriptorLimit = sysconf(_SC_OPEN_MAX);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return ResultOfErrno(errno);
  }
  UniqueFd reportReader(ends[0]);
  UniqueFd reportWriter(ends[1]);
  pid_t intermediate = fork();
  if (intermediate < 0) {
    return ResultOfErrno(errno);
  }
  if (intermediate == 0) {
    // Only async-signal-safe calls from here on: the launcher may have
    // threads. The children leave by _exit or exec, so no destructor runs.
    reportReader.Reset();
    setsid();
    pid_t launched = fork();
    if (launched < 0) {
      WriteError(reportWriter.Get(), errno);
      _exit(1);
    }
    if (launched > 0) {
      _exit(0);
    }

    if (chdir(workingDirectory.c_str()) != 0 && chdir("/") != 0) {
      WriteError(reportWriter.Get(), errno);
      _exit(127);
    }
    // The launcher's descriptors, signal mask and ignored signals are not
    // the program's business.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (long fd = 3; fd < descriptorLimit; ++fd) {
        if (fd != reportWriter.Get()) {
          close(static_cast<int>(fd));
        }
      }
    }
    UniqueFd nullInput(open("/dev/null", O_RDONLY));
    if (nullInput.Get() == STDIN_FILENO) {
      nullInput.Release();
    } else if (nullInput.IsOpen()) {
      dup2(nullInput.Get(), STDIN_FILENO);
      nullInput.Reset();
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
      sigaction(signalNumber, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execve(program.c_str(), argv.data(), environ);
    WriteError(reportWriter.Get(), errno);
    _exit(127);
  }

  reportWriter.Reset();
  int status = 0;
  WaitForChild(intermediate, &status);
  int error = 0;
  ssize_t received =
      ReadAll(reportReader.Get(), std::span(reinterpret_cast<char*>(&error), sizeof error));
  if (received == static_cast<ssize_t>(sizeof error)) {
    return ResultOfErrno(error);
  }
  return Started;
}

}  // namespace

int ShellExecute(const WindowObject* /*owner*/, std::optional<std::string_view> operation,
                 std::string_view file, std::optional<std::string_view> parameters,
                 std::string_view directory, int /*showCommand*/) {
  if (Override()) {
    return Override()(file);
  }
  if (operation && !operation->empty() && !EqualIgnoringAsciiCase(*operation, "open")) {
    return NoAssociation;
  }

  int hostError = 0;
  std::optional<std::string> host = HostPath(file, &hostError);
  // A directory on the way that may not be passed is no missing directory.
  if (!host) {
    return hostError == EACCES ? AccessDenied : PathNotFound;
  }
  struct stat status {};
  if (stat(host->c_str(), &status) != 0) {
    return ResultOfErrno(errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return NoAssociation;
  }
  if (faccessat(AT_FDCWD, host->c_str(), R_OK, AT_EACCESS) != 0) {
    return ResultOfErrno(errno);
  }

  std::string extension;
  SplitPath(*host, nullptr, nullptr, &extension);
  std::optional<std::string> association;
  if (extension.size() > 1) {
    association = ProfileValue("Extensions", std::string_view(extension).substr(1));
  }

  std::vector<std::string> arguments;
  if (association) {
    arguments = SplitWords(*association, Quotes::Group);
    bool placed = false;
    for (std::string& word : arguments) {
      // The word's `^.ext` stands for the file.
      if (std::size_t caret = word.find('^'); caret != std::string::npos) {
        word.replace(caret, std::string::npos, *host);
        placed = true;
      }
    }
    if (arguments.empty()) {
      return NoAssociation;
    }
    if (!placed) {
      arguments.push_back(*host);
    }
    // A program named by a DOS path lies on a drive.
    std::string& program = arguments.front();
    if (program.find('\\') != std::string::npos || (program.size() >= 2 && program[1] == ':')) {
      std::optional<std::string> programHost = HostPath(program);
      if (!programHost) {
        return FileNotFound;
      }
      program = *programHost;
    }
  } else if (faccessat(AT_FDCWD, host->c_str(), X_OK, AT_EACCESS) == 0) {
    arguments.push_back(*host);
    if (parameters) {
      for (std::string& word : SplitWords(*parameters, Quotes::Plain)) {
        arguments.push_back(std::move(word));
      }
    }
  } else {
    return NoAssociation;
  }

  std::string program;
  if (int error = FindProgram(arguments.front(), &program); error != 0) {
    return ResultOfErrno(error);
  }

  std::optional<std::string> workingDirectory = HostPath(directory);
  if (!workingDirectory || !IsDirectory(*workingDirectory)) {
    workingDirectory = HomeDirectory();
  }
  return Start(program, arguments, *workingDirectory);
}

void SetShellExecuteOverride(std::function<int(std::string_view file)> override) {
  Override() = std::move(override);
}

}  // namespace platform
