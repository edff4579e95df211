// The real terminal: the ncursesw presenter and the terminal key source,
// both on /dev/tty so standard output may be redirected.
#pragma once

#include "host/keyboard.h"
#include "host/presenter.h"

namespace host {

// The line the driver prints on standard error when there is no terminal.
inline constexpr const char kNoTerminalMessage[] =
    "vorn-update: this program needs an interactive terminal of at least 80 \xC3\x97 25; "
    "use --batch to run without one";

enum class TerminalStart {
  Started,     // the terminal is in use: presenter and key source installed
  NoTerminal,  // /dev/tty cannot be opened, or TERM is unset, "dumb" or unknown
  Quit,        // the terminal was too small and the user pressed Esc at the
               // size notice; the caller ends with exit code 1, nothing changed
};

// Opens the terminal, waits (showing the size notice) while it is smaller
// than 80 x 25, then installs the terminal presenter (SetPresenter) and key
// source (SetKeySource), re-initialises the video state and registers the
// terminal restore with host::SetTerminalRestoreHook. SIGWINCH redraws;
// SIGTSTP restores the terminal before stopping and SIGCONT redraws. On any
// result but Started the terminal is left as it was found.
TerminalStart StartTerminal() noexcept;

// Presents the screen a last time and leaves the terminal as it was found.
// The presenter and key source go back to the null ones. Safe to call when
// the terminal was never started, and more than once.
void StopTerminal() noexcept;

}  // namespace host
