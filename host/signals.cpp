/*
 * Turns Unix signals into events that ordinary code handles later. A stop signal sets a flag and
 * writes to a pipe, and the stop hook runs only when a wait point, or the end of the outermost
 * critical section, calls ServicePendingStop. A fault cannot wait like that, so its handler
 * classifies it, stores the result and jumps back into RunGuarded, which calls the fault hook on
 * the ordinary stack. Both paths pass their data through file-level globals, and the hooks must be
 * set before an event is served or it has no effect beyond the stored state.
 */
#include "host/signals.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace host {
namespace {

// ---- Stop requests ----------------------------------------------------------

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

// Written by the handler and read by ordinary code, hence volatile sig_atomic_t. Holds the signal
// number itself, with 0 meaning no request.
volatile sig_atomic_t g_stop_signal = 0;
int g_wake_read = -1;
int g_wake_write = -1;
bool g_stop_installed = false;
struct sigaction g_saved_stop[kStopSignalCount];
StopHook g_stop_hook = nullptr;
int g_critical_depth = 0;

// Can interrupt any code, so it keeps to a flag and write(), which is async-signal-safe, and
// restores errno for the code it interrupted. Only the first signal number is kept: SIGTERM
// followed by SIGINT still reads as SIGTERM.
void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  if (g_stop_signal == 0) g_stop_signal = signal_number;
  if (g_wake_write >= 0) {
    const char byte = 1;
    // A full pipe already wakes its reader; the byte may be dropped.
    [[maybe_unused]] ssize_t written = write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

void DrainWakePipe() noexcept {
  if (g_wake_read < 0) return;
  char bytes[64];
  // Ends when the empty pipe makes read return -1, which relies on O_NONBLOCK; on a blocking pipe
  // this loop would hang.
  while (read(g_wake_read, bytes, sizeof bytes) > 0) {
  }
}

// ---- Synchronous faults -----------------------------------------------------

constexpr int kFaultSignals[] = {SIGFPE, SIGSEGV, SIGBUS};
// An access this close to the stack pointer counts as running out of stack.
constexpr uintptr_t kStackOverflowReachBytes = 64 * 1024;
constexpr size_t kAltStackBytes = 64 * 1024;

// Static storage, since a handler for an exhausted stack cannot run on that same stack.
alignas(16) unsigned char g_alt_stack[kAltStackBytes];
FaultHook g_fault_hook = nullptr;
// The pointer itself is volatile, not the buffer: RunGuarded changes it and the handler reads it.
// Null means no guarded body is running.
sigjmp_buf* volatile g_guard = nullptr;
volatile HostFault g_fault = HostFault::MemoryFault;
volatile uint32_t g_fault_offset = 0;

uintptr_t ProgramCounter(const void* ucontext_ptr, const siginfo_t* info) noexcept {
  const auto* context = static_cast<const ucontext_t*>(ucontext_ptr);
#if defined(__x86_64__)
  (void)info;
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  (void)info;
  return static_cast<uintptr_t>(context->uc_mcontext.pc);
#else
  (void)context;
  // For SIGFPE raised by the kernel (si_code above 0) si_addr is the failing instruction. For
  // SIGSEGV and SIGBUS it is the data address, so 0 is returned instead.
  return info->si_code > 0 && info->si_signo == SIGFPE ? reinterpret_cast<uintptr_t>(info->si_addr)
                                                       : 0;
#endif
}

uintptr_t StackPointer(const void* ucontext_ptr) noexcept {
  const auto* context = static_cast<const ucontext_t*>(ucontext_ptr);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.sp);
#else
  (void)context;
  return 0;
#endif
}

HostFault Classify(int signal_number, const siginfo_t* info, const void* ucontext_ptr) noexcept {
  if (signal_number == SIGFPE) {
    switch (info->si_code) {
      case FPE_FLTOVF: return HostFault::FloatOverflow;
      case FPE_FLTUND: return HostFault::FloatUnderflow;
      case FPE_FLTDIV:
      case FPE_FLTRES:
      case FPE_FLTINV:
      case FPE_FLTSUB: return HostFault::FloatInvalid;
      // Integer faults land here, as does any code not listed above.
      default: return HostFault::IntegerDivide;
    }
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  const uintptr_t sp = StackPointer(ucontext_ptr);
  if (sp != 0) {
    // Distance is taken in both directions because the access may lie on either side of the stack
    // pointer. With sp 0x70000000 and address 0x6FFFF000 it is 4096, under 65536, so
    // StackOverflow; a null access lies far away and gives MemoryFault.
    const uintptr_t distance = address > sp ? address - sp : sp - address;
    if (distance < kStackOverflowReachBytes) return HostFault::StackOverflow;
  }
  return HostFault::MemoryFault;
}

void OnFaultSignal(int signal_number, siginfo_t* info, void* ucontext_ptr) {
  sigjmp_buf* guard = g_guard;
  if (guard == nullptr) {
    // No guarded body to return to: the default action ends the process when
    // the faulting instruction runs again.
    signal(signal_number, SIG_DFL);
    return;
  }
  g_fault = Classify(signal_number, info, ucontext_ptr);
  // Fault and offset must be stored before the jump, because siglongjmp does not return and the
  // signal context is lost with this frame.
  g_fault_offset = CodeOffset(reinterpret_cast<const void*>(ProgramCounter(ucontext_ptr, info)));
  siglongjmp(*guard, 1);
}

}  // namespace

bool InstallStopSignals() noexcept {
  // A second pass would save our own handler as the previous action, and RemoveStopSignals could
  // then no longer restore the original.
  if (g_stop_installed) return true;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  g_wake_read = fds[0];
  g_wake_write = fds[1];
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (sigaction(kStopSignals[i], &action, &g_saved_stop[i]) != 0) return false;
  }
  g_stop_installed = true;
  return true;
}

void RemoveStopSignals() noexcept {
  if (!g_stop_installed) return;
  for (int i = 0; i < kStopSignalCount; ++i) {
    struct sigaction current;
    if (sigaction(kStopSignals[i], nullptr, &current) != 0) continue;
    // Only put the previous action back while ours is still the one installed.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == OnStopSignal) {
      sigaction(kStopSignals[i], &g_saved_stop[i], nullptr);
    }
  }
  g_stop_installed = false;
}

bool StopRequested() noexcept { return g_stop_signal != 0; }
int StopSignal() noexcept { return g_stop_signal; }

void ClearStopRequest() noexcept {
  g_stop_signal = 0;
  DrainWakePipe();
}

int StopWakeFd() noexcept { return g_wake_read; }

void SetStopHook(StopHook hook) noexcept { g_stop_hook = hook; }

// The flag is not cleared here, so a request held back by a critical section, or by a missing
// hook, survives the drained pipe. If the hook returns, the next call runs it again until
// ClearStopRequest.
void ServicePendingStop() noexcept {
  DrainWakePipe();
  if (g_stop_signal != 0 && g_critical_depth == 0 && g_stop_hook != nullptr) g_stop_hook();
}

void BeginCriticalSection() noexcept { ++g_critical_depth; }

void EndCriticalSection() noexcept {
  // An unmatched call leaves the depth at 0 instead of going negative, yet still serves a pending
  // stop.
  if (g_critical_depth > 0) --g_critical_depth;
  if (g_critical_depth == 0) ServicePendingStop();
}

bool InCriticalSection() noexcept { return g_critical_depth > 0; }

bool InstallFaultSignals(FaultHook hook) noexcept {
  g_fault_hook = hook;
  stack_t alt;
  std::memset(&alt, 0, sizeof alt);
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof g_alt_stack;
  // sigaltstack applies to the calling thread only, so call this on the thread that runs the
  // guarded bodies.
  if (sigaltstack(&alt, nullptr) != 0) return false;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFaultSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int signal_number : kFaultSignals) {
    if (sigaction(signal_number, &action, nullptr) != 0) return false;
  }
  return true;
}

void RunGuarded(void (*body)(void*), void* context) noexcept {
  sigjmp_buf here;
  sigjmp_buf* const previous = g_guard;
  // The nonzero second argument saves the signal mask. Without it the jump would leave the fault's
  // signal blocked, as it is while its handler runs.
  if (sigsetjmp(here, 1) == 0) {
    g_guard = &here;
    body(context);
    // Restoring the outer guard lets calls nest, and keeps g_guard from pointing at a buffer whose
    // frame has ended.
    g_guard = previous;
    return;
  }
  // Back from a fault handler: the signal mask is restored and the handler
  // has been left, so the hook may draw, write files and end the program.
  g_guard = previous;
  if (g_fault_hook != nullptr) g_fault_hook(g_fault, g_fault_offset);
}

uint32_t CodeOffset(const void* address) noexcept {
  Dl_info info;
  uintptr_t value = reinterpret_cast<uintptr_t>(address);
  if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
    // With a load address of 0x400000, address 0x401234 becomes 0x1234.
    value -= reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
  return static_cast<uint32_t>(value);
}

void WriteErrorLine(const char* text) noexcept {
  char line[512];
  size_t length = std::strlen(text);
  // Keeps one byte for the newline: longer text is cut to 511 characters.
  if (length > sizeof line - 1) length = sizeof line - 1;
  std::memcpy(line, text, length);
  line[length++] = '\n';
  size_t done = 0;
  while (done < length) {
    // A short write continues from where it stopped and EINTR retries; any other failure drops the
    // rest silently.
    const ssize_t n = write(STDERR_FILENO, line + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace host
