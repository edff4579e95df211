// Signals: the program's end on request (SIGINT, SIGTERM, SIGHUP) and the
// synchronous faults (SIGFPE, SIGSEGV, SIGBUS). The handlers only record what
// arrived; everything that follows (the exit chain, the fatal-error window)
// runs outside them. SIGWINCH and SIGTSTP belong to the terminal.
#pragma once

#include <cstdint>

namespace host {

// ---- Stop requests ----------------------------------------------------------

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (the previous actions
// are saved). A handler sets the stop flag and writes one byte to the wake
// pipe, nothing more. False when the pipe or a handler could not be set up.
// Installing twice changes nothing.
bool InstallStopSignals() noexcept;
// Puts the saved actions back, where ours is still installed.
void RemoveStopSignals() noexcept;

// True once a stop signal has arrived (until ClearStopRequest).
bool StopRequested() noexcept;
// The signal number of the first stop request, 0 when none.
int StopSignal() noexcept;
void ClearStopRequest() noexcept;

// Read end of the wake pipe: it becomes readable when a stop signal arrives,
// so a wait (a key read, a delay) can poll it and come back. -1 before
// InstallStopSignals.
int StopWakeFd() noexcept;

// What a wait point runs when it finds a stop request: the fault module
// installs the procedure that ends the program through the exit chain.
using StopHook = void (*)();
void SetStopHook(StopHook hook) noexcept;
// Called by wait points outside any signal handler: runs the stop hook when
// a stop request is pending and no critical section is open (the hook
// normally ends the program). Drains the wake pipe.
void ServicePendingStop() noexcept;

// Critical sections: an archive rebuild runs inside one, so that a stop
// request never ends the program halfway through it. Sections nest; while
// one is open ServicePendingStop leaves the request pending, and ending the
// outermost section serves it (the program may end right there).
void BeginCriticalSection() noexcept;
void EndCriticalSection() noexcept;
bool InCriticalSection() noexcept;

// Holds a critical section for the life of a scope.
class CriticalSection {
 public:
  CriticalSection() noexcept { BeginCriticalSection(); }
  ~CriticalSection() { EndCriticalSection(); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
};

// ---- Synchronous faults -----------------------------------------------------

enum class HostFault : uint8_t {
  IntegerDivide,   // integer division by zero or overflow
  FloatOverflow,
  FloatUnderflow,
  FloatInvalid,    // any other floating-point fault
  StackOverflow,   // a memory fault next to the stack's end
  MemoryFault,     // any other SIGSEGV or SIGBUS
};

// Called outside the signal handler with the fault and the failing code
// address (relative to the program's load address). It must not return.
using FaultHook = void (*)(HostFault fault, uint32_t code_offset);

// Installs the SIGFPE, SIGSEGV and SIGBUS handlers, on an alternate stack so
// that a stack overflow can be handled too. False when that fails.
bool InstallFaultSignals(FaultHook hook) noexcept;

// Runs body(context). A synchronous fault inside it leaves the signal handler
// by a jump back here (the body's frames are abandoned, as a DOS program's
// were) and the fault hook then runs on the ordinary stack. A fault outside
// any guarded body takes the host's default action for the signal.
void RunGuarded(void (*body)(void*), void* context) noexcept;

// ---- Code addresses -----------------------------------------------------------

// A code address as an offset from the load address of the module (program
// or shared library) that holds it; the address itself when no module holds
// it. Cut to 32 bits.
uint32_t CodeOffset(const void* address) noexcept;

// Writes a line (a newline is added) to standard error with one write call;
// usable in a signal handler.
void WriteErrorLine(const char* text) noexcept;

}  // namespace host
