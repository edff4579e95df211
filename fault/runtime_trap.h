// The run-time error trap: run-time errors raised by the system's own code
// (RunError), division and floating-point faults, and the standard
// termination for everything the trap does not hand on.
//
// Handed to the registered handler: every run-time error except a stack
// overflow (202), a heap overflow (203) and the numbers from 208 up. Those,
// memory faults and an uncaught exception take the standard termination: the
// exit chain runs (which restores the terminal), one line goes to standard
// error, and the program ends with the error number as exit code. No window.
#pragma once

#include <cstdint>
#include <string>

namespace fault {

constexpr uint16_t kErrorDivisionByZero = 200;
constexpr uint16_t kErrorRangeCheck = 201;
constexpr uint16_t kErrorStackOverflow = 202;
constexpr uint16_t kErrorHeapOverflow = 203;
constexpr uint16_t kErrorInvalidPointer = 204;
constexpr uint16_t kErrorFloatOverflow = 205;
constexpr uint16_t kErrorFloatUnderflow = 206;
constexpr uint16_t kErrorInvalidFloat = 207;
// From this number up no run-time error reaches the handler.
constexpr uint16_t kFirstUntrappedError = 208;
// A memory fault (SIGSEGV, SIGBUS) and an uncaught exception; both lie above
// the trapped range.
constexpr uint16_t kErrorMemoryFault = 216;
constexpr uint16_t kErrorUncaughtException = 217;

// The handler answers true to resume the program after the failing point,
// false to let the standard termination go on.
using TrapHandler = bool (*)();

// Installs the trap: the fault signal handlers, the uncaught-exception
// handler and the trap's exit procedure; then enables the trap without a
// handler. False (and nothing installed) when the signal handlers cannot be
// set; run-time errors then take the standard termination.
bool InstallTrap() noexcept;
bool TrapInstalled() noexcept;

// Does nothing unless installed. Enabling stores the handler (nullptr: none)
// and clears the recorded error; disabling sends every run-time error to the
// standard termination. The handler is ignored when disabling.
void EnableTrap(bool enable, TrapHandler handler) noexcept;
bool TrapEnabled() noexcept;

// Raises run-time error `code` at the caller's address. Returns only when the
// error was handed on and the handler (or the absence of one) resumes the
// program; otherwise the program ends.
void RunError(uint16_t code) noexcept;

// The same with an explicit failing code address (an offset from the load
// address), for faults that the host reports.
void RaiseRunError(uint16_t code, uint32_t code_offset) noexcept;

// The error being handled: its number (0 when none) and failing address.
uint16_t RecordedErrorCode() noexcept;
uint32_t RecordedErrorAddress() noexcept;

// An address as two groups of 4 upper-case hexadecimal digits, the high and
// the low 16 bits: 0x0001A2B4 gives "0001:A2B4".
std::string AddressText(uint32_t code_offset);

// Runs the exit chain, writes "vorn-update: run-time error N at XXXX:XXXX"
// on standard error and ends the program with exit code `code`.
[[noreturn]] void StandardTermination(uint16_t code, uint32_t code_offset) noexcept;

// Runs body(context) so that a division or floating-point fault inside it is
// handled as a run-time error outside the signal handler (see
// host::RunGuarded). The program body runs inside it.
void RunTrapped(void (*body)(void*), void* context) noexcept;

// Forgets the trap's state (tests).
void ResetTrapForTest() noexcept;

}  // namespace fault
