// The exit-procedure chain: every module that needs clean-up installs its exit
// procedure at start-up; every end of the program (normal, fatal, on a signal)
// runs the chain in the reverse order of installation, then leaves with the
// exit code. Only the driver's own ending, the message box and the fault
// module end the program, and always through Halt.
#pragma once

namespace fault {

using ExitProc = void (*)();

constexpr int kMaxExitProcs = 32;

// Chains an exit procedure; false when the chain is full.
bool InstallExitProc(ExitProc proc) noexcept;

// Runs every installed exit procedure once, newest first (each is taken off
// the chain before it runs, so a procedure that ends the program again does
// not run twice).
void RunExitChain() noexcept;

// Runs the exit chain and ends the program with exit_code.
[[noreturn]] void Halt(int exit_code) noexcept;

// Empties the chain without running it (tests).
void ClearExitChainForTest() noexcept;

}  // namespace fault
