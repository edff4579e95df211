#include "fault/runtime_trap.h"

#include <cstdio>
#include <exception>
#include <new>

#include "fault/exit_chain.h"
#include "host/process.h"
#include "host/signals.h"

namespace fault {
namespace {

bool g_installed = false;
bool g_enabled = false;
TrapHandler g_handler = nullptr;
uint16_t g_error_code = 0;
uint32_t g_error_address = 0;

uint16_t ErrorOfFault(host::HostFault fault) noexcept {
  switch (fault) {
    case host::HostFault::IntegerDivide: return kErrorDivisionByZero;
    case host::HostFault::FloatOverflow: return kErrorFloatOverflow;
    case host::HostFault::FloatUnderflow: return kErrorFloatUnderflow;
    case host::HostFault::FloatInvalid: return kErrorInvalidFloat;
    case host::HostFault::StackOverflow: return kErrorStackOverflow;
    case host::HostFault::MemoryFault: break;
  }
  return kErrorMemoryFault;
}

void OnHostFault(host::HostFault fault, uint32_t code_offset) {
  RaiseRunError(ErrorOfFault(fault), code_offset);
  // The faulting instruction cannot be stepped over on the host, so a
  // handler's "resume" still ends the program here.
  StandardTermination(g_error_code != 0 ? g_error_code : ErrorOfFault(fault), code_offset);
}

[[noreturn]] void OnUncaughtException() {
  uint16_t code = kErrorUncaughtException;
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      code = kErrorHeapOverflow;
    } catch (...) {
    }
  }
  StandardTermination(code, 0);
}

// The trap's exit procedure. The host keeps no vectors for the trap to put
// back; leaving the trap disabled sends a run-time error raised by a later
// exit procedure to the standard termination instead of a window.
void TrapExitProc() { g_enabled = false; }

bool IsHandedOn(uint16_t code) noexcept {
  return code != 0 && code != kErrorStackOverflow && code != kErrorHeapOverflow &&
         code < kFirstUntrappedError;
}

}  // namespace

bool InstallTrap() noexcept {
  if (g_installed) return true;
  if (!host::InstallFaultSignals(OnHostFault)) return false;
  std::set_terminate(OnUncaughtException);
  InstallExitProc(TrapExitProc);
  g_installed = true;
  EnableTrap(true, nullptr);
  return true;
}

bool TrapInstalled() noexcept { return g_installed; }

void EnableTrap(bool enable, TrapHandler handler) noexcept {
  if (!g_installed) return;
  g_enabled = enable;
  if (enable) {
    g_handler = handler;
    g_error_code = 0;
    g_error_address = 0;
  }
}

bool TrapEnabled() noexcept { return g_enabled; }

__attribute__((noinline)) void RunError(uint16_t code) noexcept {
  RaiseRunError(code, host::CodeOffset(__builtin_return_address(0)));
}

void RaiseRunError(uint16_t code, uint32_t code_offset) noexcept {
  if (!g_enabled || !IsHandedOn(code)) StandardTermination(code, code_offset);
  g_error_code = code;
  g_error_address = code_offset;
  // No handler yet (between the trap's start-up and the report's): resume.
  if (g_handler == nullptr || g_handler()) return;
  StandardTermination(code, code_offset);
}

uint16_t RecordedErrorCode() noexcept { return g_error_code; }
uint32_t RecordedErrorAddress() noexcept { return g_error_address; }

std::string AddressText(uint32_t code_offset) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(code_offset >> 16),
                static_cast<unsigned>(code_offset & 0xFFFF));
  return text;
}

[[noreturn]] void StandardTermination(uint16_t code, uint32_t code_offset) noexcept {
  g_enabled = false;
  SetExitCode(code);
  // The chain restores the terminal, so the message stays readable after it.
  RunExitChain();
  char line[96];
  std::snprintf(line, sizeof line, "vorn-update: run-time error %u at %04X:%04X",
                static_cast<unsigned>(code), static_cast<unsigned>(code_offset >> 16),
                static_cast<unsigned>(code_offset & 0xFFFF));
  host::WriteErrorLine(line);
  host::Terminate(code);
}

void RunTrapped(void (*body)(void*), void* context) noexcept { host::RunGuarded(body, context); }

void ResetTrapForTest() noexcept {
  g_enabled = g_installed;
  g_handler = nullptr;
  g_error_code = 0;
  g_error_address = 0;
}

}  // namespace fault
