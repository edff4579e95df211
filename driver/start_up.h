// The installer's start-up: every module the update run uses initialises
// itself once, in a fixed order, before the program body runs, and chains
// its exit procedure at that moment, so that every end of the program runs
// the clean-up in the reverse order.
#pragma once

#include <string>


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

// Initialises the modules in start-up order: the terminal (Screen mode; its
// exit procedure restores the terminal), delay calibration, the screen
// writer, the printer device, the string tables, the window manager, the
// keyboard, the DOS version, the run-time error trap and the fatal-error
// report, the open-file registry, the line editor, the interrupt vector
// registry, the archive engine, the environment lookup, the stop signals
// and last the environment module (PacketList() of the run state, made
// with sort order 0 so its entries come in the packet's own order; the
// fatal report's action text; READER.INI when the own name says so; the VORN
// variable; the start directory; the colours; the text memory block), whose exit procedure runs
// first at every exit. Not Ready: nothing was initialised and nothing
// changed; the caller ends the program.
StartUpResult StartUp(StartUpMode mode) noexcept;

// The directory the program was started in; the environment module's exit
// procedure returns there.
const std::string& StartDirectory() noexcept;

}  // namespace driver
