// The exit-procedure chain: every module that needs clean-up installs its exit
// procedure at start-up; every end of the program (normal, fatal, on a signal)
// runs the chain in the reverse order of installation, then leaves with the
// exit code. Only the driver's own ending, the message box and the fault
// module end the program, and always through Halt.
//
// The chain is a fixed-capacity stack. Each procedure is taken off the chain
// before it runs, which is what "reinstating the previous exit procedure"
// amounts to: when it returns, the one installed before it runs next.
#pragma once

namespace fault {

using ExitProc = void (*)();

constexpr int kMaxExitProcs = 32;
// The exit code of an end requested by SIGINT, SIGTERM or SIGHUP (and by a
// break, as on DOS).
constexpr int kBreakExitCode = 255;

// Chains an exit procedure; false when the chain is full.
bool InstallExitProc(ExitProc proc) noexcept;

// Number of procedures installed and not yet run.
int ExitProcCount() noexcept;

// Runs every installed exit procedure once, newest first.
void RunExitChain() noexcept;

// The code the program ends with: set by Halt; an exit procedure may read it
// and change it with SetExitCode.
int ExitCode() noexcept;
void SetExitCode(int exit_code) noexcept;

// True while Halt is running the chain.
bool Halting() noexcept;

// Runs the exit chain and ends the program with the exit code (the one given,
// unless an exit procedure changed it). Called again from inside an exit
// procedure, it sets the code and goes on with the rest of the chain.
[[noreturn]] void Halt(int exit_code) noexcept;

// Called with a procedure's position in the chain (0 = installed first)
// just before it runs; nullptr: none. Lets the start-up tell which module's
// procedure runs when.
using ExitTrace = void (*)(int position);
void SetExitTrace(ExitTrace trace) noexcept;

// Empties the chain without running it and forgets the exit code (tests).
void ClearExitChainForTest() noexcept;

}  // namespace fault
