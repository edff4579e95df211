// The process: environment, own path, the private work directory, the
// program's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// An environment variable's value (code page 437), or nothing when unset or
// when the value has no code-page-437 form.
std::optional<std::string> GetEnv(const std::string& name) noexcept;
// Sets or replaces an environment variable (tests and the driver's own use).
void SetEnv(const std::string& name, const std::string& value) noexcept;
void UnsetEnv(const std::string& name) noexcept;

// The absolute path of the running executable (/proc/self/exe), code page 437.
std::string OwnPath() noexcept;
// Overrides what OwnPath answers (tests; empty: the real one again).
void SetOwnPathForTest(const std::string& path) noexcept;

// The run's private work directory (mode 0700, under TMPDIR, else /tmp),
// made on first use; "" when it cannot be made. RemoveWorkDir removes it and
// everything in it; it is also removed at every exit of the program.
std::string WorkDir() noexcept;
void RemoveWorkDir() noexcept;

// A procedure that puts the terminal back as it was found; Terminate calls it
// (nullptr: none).
void SetTerminalRestoreHook(void (*hook)()) noexcept;

// Ends the process at once with the exit code, after restoring the terminal;
// runs no exit procedures (those are run by the exit chain before this).
[[noreturn]] void Terminate(int exit_code) noexcept;

}  // namespace host
