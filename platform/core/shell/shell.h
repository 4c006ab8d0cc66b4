#pragma once
// Opening a file through its association in WIN.INI [Extensions].

#include <functional>
#include <optional>
#include <string_view>

namespace platform {

class WindowObject;

// Opens `file` (a DOS path) with its associated program, or runs it when it
// is an executable file itself; never through a shell, never waited for.
// Returns a value above 32 on success, else 2 (file or program missing),
// 3 (directory missing), 5 (access denied) or 31 (no association).
int ShellExecute(const WindowObject* owner, std::optional<std::string_view> operation,
                 std::string_view file, std::optional<std::string_view> parameters,
                 std::string_view directory, int showCommand);

// Tests only: replaces ShellExecute's result (for codes this host cannot
// produce, such as 16); an empty function restores the real service.
void SetShellExecuteOverride(std::function<int(std::string_view file)> override);

}  // namespace platform
