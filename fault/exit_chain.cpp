#include "fault/exit_chain.h"

#include "host/process.h"

namespace fault {
namespace {

ExitProc g_chain[kMaxExitProcs];
int g_count = 0;
int g_exit_code = 0;
bool g_halting = false;
ExitTrace g_trace = nullptr;

}  // namespace

bool InstallExitProc(ExitProc proc) noexcept {
  if (proc == nullptr || g_count >= kMaxExitProcs) return false;
  g_chain[g_count++] = proc;
  return true;
}

int ExitProcCount() noexcept { return g_count; }

void RunExitChain() noexcept {
  while (g_count > 0) {
    ExitProc proc = g_chain[--g_count];
    if (g_trace != nullptr) g_trace(g_count);
    proc();
  }
}

int ExitCode() noexcept { return g_exit_code; }
void SetExitCode(int exit_code) noexcept { g_exit_code = exit_code; }
bool Halting() noexcept { return g_halting; }

[[noreturn]] void Halt(int exit_code) noexcept {
  // A nested Halt (from an exit procedure) runs the rest of the chain itself
  // and ends the program, so the outer one never resumes.
  g_exit_code = exit_code;
  g_halting = true;
  RunExitChain();
  host::Terminate(g_exit_code);
}

void SetExitTrace(ExitTrace trace) noexcept { g_trace = trace; }

void ClearExitChainForTest() noexcept {
  g_count = 0;
  g_exit_code = 0;
  g_halting = false;
}

}  // namespace fault
