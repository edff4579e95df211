#include "fault/exit_chain.h"

#include "host/process.h"

namespace fault {
namespace {

ExitProc g_chain[kMaxExitProcs];
int g_count = 0;

}  // namespace

bool InstallExitProc(ExitProc proc) noexcept {
  if (g_count >= kMaxExitProcs) return false;
  g_chain[g_count++] = proc;
  return true;
}

void RunExitChain() noexcept {
  while (g_count > 0) {
    ExitProc proc = g_chain[--g_count];
    proc();
  }
}

[[noreturn]] void Halt(int exit_code) noexcept {
  RunExitChain();
  host::Terminate(exit_code);
}

void ClearExitChainForTest() noexcept { g_count = 0; }

}  // namespace fault
