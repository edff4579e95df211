// fatal-e2e-tool: the installer's modules started as the installer starts
// them, then one fatal condition raised on request, for the end-to-end
// checks of the fatal-error window and the standard termination.
//
// usage: fatal-e2e-tool range|divide|close|heap|--address-sanitized
//   range   a range check error (201) in the program body
//   divide  an integer division by zero (200) in the program body
//   close   a registered file whose close fails, found by the exit chain
//   heap    an allocation the heap cannot give (heap overflow, 203)
#include <cstdio>
#include <cstring>
#include <new>

#include "driver/start_up.h"
#include "fault/exit_chain.h"
#include "fault/file_registry.h"
#include "fault/runtime_trap.h"

namespace {

volatile int g_zero = 0;
volatile int g_seven = 7;
volatile size_t g_huge = ~size_t{0} / 2;
volatile int g_sink = 0;

// A real division fault, also in the sanitizer build, whose checker would
// otherwise end the program at the division before the fault is raised.
__attribute__((no_sanitize("undefined"))) int Divide(int a, int b) { return a / b; }

void Body(void* context) {
  const char* what = static_cast<const char*>(context);
  if (std::strcmp(what, "range") == 0) {
    fault::RunError(fault::kErrorRangeCheck);
  } else if (std::strcmp(what, "divide") == 0) {
    g_sink = Divide(g_seven, g_zero);
  } else if (std::strcmp(what, "close") == 0) {
    // A handle the file layer never gave out: closing it fails.
    fault::RegisterFileForTest("DATA.TMP", fault::RegisteredKind::Record, 4000, nullptr, 1);
  } else if (std::strcmp(what, "heap") == 0) {
    char* block = new char[g_huge];
    g_sink = block[0];
  }
}

}  // namespace

// Whether the address sanitizer's allocator is in use: it ends the program
// itself when a throwing allocation fails, so the heap case cannot be shown.
bool AddressSanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--address-sanitized") == 0) {
    std::printf("%s\n", AddressSanitized() ? "yes" : "no");
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: fatal-e2e-tool range|divide|close|heap\n");
    return 2;
  }
  if (driver::StartUp(driver::StartUpMode::Screen) != driver::StartUpResult::Ready) return 1;
  fault::RunTrapped(Body, argv[1]);
  fault::Halt(0);
}
