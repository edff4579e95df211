// fatal-e2e-tool: the installer's modules started as the installer starts
// them, then one fatal condition raised on request, for the end-to-end
// checks of the fatal-error window and the standard termination.
//
// usage: fatal-e2e-tool range|divide|close|heap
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

void Body(void* context) {
  const char* what = static_cast<const char*>(context);
  if (std::strcmp(what, "range") == 0) {
    fault::RunError(fault::kErrorRangeCheck);
  } else if (std::strcmp(what, "divide") == 0) {
    g_sink = g_seven / g_zero;
  } else if (std::strcmp(what, "close") == 0) {
    // A handle the file layer never gave out: closing it fails.
    fault::RegisterFileForTest("DATA.TMP", fault::RegisteredKind::Record, 4000, nullptr, 1);
  } else if (std::strcmp(what, "heap") == 0) {
    char* block = new char[g_huge];
    g_sink = block[0];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fatal-e2e-tool range|divide|close|heap\n");
    return 2;
  }
  if (driver::StartUp(driver::StartUpMode::Screen) != driver::StartUpResult::Ready) return 1;
  fault::RunTrapped(Body, argv[1]);
  fault::Halt(0);
}
