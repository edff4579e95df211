// The installer's start-up: every module initialises itself once, in a fixed
// order, before the program body runs, and chains its exit procedure at that
// moment, so that every end of the program runs the clean-up in the reverse
// order. This is the one place that lists the order.
#pragma once

#include <string>
#include <vector>

namespace driver {

enum class StartUpMode {
  Screen,  // the full-screen run in the terminal
  Batch,   // no terminal: the null presenter, no keys, messages as lines
};

enum class StartUpResult {
  Ready,
  NoTerminal,  // the screen run found no terminal; nothing was changed
  Quit,        // the terminal was too small and the user pressed Esc
};

// Runs the start-up steps in order (see start_up.cpp for the list). Batch
// mode opens no terminal and draws nothing, but runs every other step in
// the same order and chains the same exit procedures (the screen kit's then
// has no terminal to give back). Not Ready: nothing was initialised and
// nothing changed; the caller ends the program.
StartUpResult StartUp(StartUpMode mode) noexcept;

// The directory the program was started in; the environment module's exit
// procedure returns there.
const std::string& StartDirectory() noexcept;

// What the last StartUp did, for checking the order: the names of the steps
// in the order they ran, and the names of the steps whose exit procedures
// have run since, in the order they ran.
const std::vector<std::string>& StartUpTrace() noexcept;
const std::vector<std::string>& ExitProcTrace() noexcept;

}  // namespace driver
