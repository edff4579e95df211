/*
 * Follows a run-time error from where it is raised to its end: a handler that resumes, the report
 * window, or the standard termination with a message on stderr. RunError raises errors by number,
 * while RunTrapped runs functions that cause real processor faults. The handler's result decides
 * what happens to codes that are handed on: true resumes, false terminates. Paths that end the
 * process run in a child and are checked by exit code and stderr. The trap must be installed
 * before any of this works.
 */
#include "fault/runtime_trap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "fault/exit_chain.h"
#include "fault/fatal_report.h"
#include "host/signals.h"
#include "report_fixture.h"

namespace {

int g_handler_calls = 0;
bool ResumingHandler() {
  ++g_handler_calls;
  return true;
}
bool TerminatingHandler() { return false; }

void PrintChainRan() { std::fputs("chain ran\n", stderr); }

// The upper 16 bits form the first group and the lower 16 the second, both padded with zeros:
// 0x0001A2B4 gives "0001:A2B4".
TEST(AddressText, TwoGroupsOfFourHexDigits) {
  EXPECT_EQ(fault::AddressText(0), "0000:0000");
  EXPECT_EQ(fault::AddressText(0x0001A2B4), "0001:A2B4");
  EXPECT_EQ(fault::AddressText(0xFFFFFFFF), "FFFF:FFFF");
}

TEST(RunError, HandedOnCodesReachTheHandlerWithTheCallersAddress) {
  ASSERT_TRUE(fault::InstallTrap());
  for (uint16_t code : {1, 106, 199, 200, 201, 204, 205, 206, 207}) {
    // Reset in each round, so that a count of 1 means this code reached the handler exactly once.
    g_handler_calls = 0;
    fault::EnableTrap(true, ResumingHandler);
    fault::RunError(code);
    EXPECT_EQ(g_handler_calls, 1) << code;
    EXPECT_EQ(fault::RecordedErrorCode(), code);
    EXPECT_NE(fault::RecordedErrorAddress(), 0u);
  }
  // The trap's settings are global; without this, later tests in the process would still call
  // ResumingHandler.
  fault::EnableTrap(true, nullptr);
}

TEST(RunError, WithoutAHandlerTheProgramResumes) {
  ASSERT_TRUE(fault::InstallTrap());
  fault::EnableTrap(true, nullptr);
  fault::RunError(fault::kErrorRangeCheck);
  EXPECT_EQ(fault::RecordedErrorCode(), fault::kErrorRangeCheck);
}

// These codes skip the handler. The installed one would resume, so asking it would make RunError
// return and the child would not exit. The chain runs before the message is printed, and the exit
// code is the error number itself.
TEST(RunErrorDeathTest, StandardTerminationForUntrappedCodes) {
  ASSERT_TRUE(fault::InstallTrap());
  for (uint16_t code : {202, 203, 208, 255}) {
    EXPECT_EXIT(
        {
          fault::ClearExitChainForTest();
          fault::InstallExitProc(PrintChainRan);
          fault::EnableTrap(true, ResumingHandler);
          fault::RunError(code);
        },
        ::testing::ExitedWithCode(code),
        "chain ran\nvorn-update: run-time error " + std::to_string(code) +
            " at [0-9A-F]{4}:[0-9A-F]{4}\n")
        << code;
  }
}

// Two separate ways to the same end: a handler that returns false, and a disabled trap, which does
// not ask its handler even though that one would resume.
TEST(RunErrorDeathTest, HandlerDeclinesOrTrapDisabled) {
  ASSERT_TRUE(fault::InstallTrap());
  EXPECT_EXIT(
      {
        fault::EnableTrap(true, TerminatingHandler);
        fault::RunError(fault::kErrorInvalidPointer);
      },
      ::testing::ExitedWithCode(204), "run-time error 204 at ");
  EXPECT_EXIT(
      {
        fault::EnableTrap(false, ResumingHandler);
        fault::RunError(fault::kErrorRangeCheck);
      },
      ::testing::ExitedWithCode(201), "run-time error 201 at ");
}

// The whole path as the program starts it: trap, then the report's start-up.
void StartFaultHandling() {
  // The clearing calls come first, because clearing the chain after the start-up would throw away
  // any exit procedure the start-up had installed.
  fault::ClearExitChainForTest();
  fault::ResetFatalReportForTest();
  fault::InstallTrap();
  fault::InitFatalReport();
}

// The source shown is the address where the error was raised. Leaving through the report gives
// exit code 1, not the error number 201.
TEST(RunErrorDeathTest, RangeCheckIsReportedInTheWindowThenEndsWithOne) {
  EXPECT_EXIT(
      {
        StartFaultHandling();
        fault_test::ReportScreen screen("x", true);
        fault::RunError(fault::kErrorRangeCheck);
      },
      ::testing::ExitedWithCode(1),
      " Memory Error .*Error Source      :  [0-9A-F]{4}:[0-9A-F]{4}.*201 - \\$00C9"
      ".*Range check error .*Any Key Continues");
}

// The pattern covers stderr from start to end. The key reader would print the screen's rows if a
// window asked for a key, so a match also shows that none did. Nine characters are two groups of
// four hex digits and a colon.
TEST(RunErrorDeathTest, HeapOverflowTakesTheStandardTerminationWithoutAWindow) {
  EXPECT_EXIT(
      {
        StartFaultHandling();
        fault_test::ReportScreen screen("x", true);
        fault::RunError(fault::kErrorHeapOverflow);
      },
      ::testing::ExitedWithCode(203), "^vorn-update: run-time error 203 at [0-9A-F:]{9}\n$");
}

// The faults below are meant to reach the processor, so the sanitizers must
// not stop them first.
volatile int g_zero = 0;
__attribute__((no_sanitize("undefined"))) void DivideByZero(void*) {
  volatile int numerator = 7;
  volatile int result = numerator / g_zero;
  (void)result;
}
// The pointer itself is volatile, not the int: the compiler has to load it and cannot assume that
// it is null.
int* volatile g_null = nullptr;
__attribute__((no_sanitize("undefined", "address"))) void WriteThroughNull(void*) { *g_null = 1; }
volatile bool g_keep_going = true;
// Each call takes at least 512 bytes, so an 8 MiB stack is used up in fewer than 16384 calls.
// Adding frame[0] after the inner call keeps it from becoming a loop, and the volatile flag keeps
// the recursion from being treated as endless.
int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return g_keep_going ? Recurse(depth + 1) + frame[0] : 0;
}
void OverflowTheStack(void*) { Recurse(0); }
void ThrowRuntimeError() { throw std::runtime_error("uncaught"); }
void ThrowBadAllocation() { throw std::bad_alloc(); }
void (*volatile g_thrower)() = nullptr;
// An exception that leaves a noexcept function ends in std::terminate.
void CallNoexcept(void (*thrower)()) noexcept {
  // Calling through a volatile pointer hides from the compiler which function is called, and so
  // that it throws.
  g_thrower = thrower;
  g_thrower();
}
void ThrowUncaught() { CallNoexcept(ThrowRuntimeError); }
void ThrowBadAlloc() { CallNoexcept(ThrowBadAllocation); }

// Unlike the faults in the next test, a division fault gets the window: code 200 is $00C8, and the
// process ends with the report's code 1.
TEST(FaultDeathTest, DivisionFaultIsReportedOutsideTheSignalHandler) {
  EXPECT_EXIT(
      {
        StartFaultHandling();
        fault_test::ReportScreen screen("x", true);
        fault::RunTrapped(DivideByZero, nullptr);
      },
      ::testing::ExitedWithCode(1), " Unrecoverable Error .*200 - \\$00C8.*Division by zero ");
}

// No ReportScreen is needed, since no window is expected here. Running out of stack (202) is told
// apart from other bad memory accesses (216). An uncaught std::bad_alloc counts as heap overflow
// (203), other exceptions as 217. The two exception cases carry no address, so 0000:0000 is
// printed.
TEST(FaultDeathTest, MemoryFaultAndUncaughtExceptionsTakeTheStandardTermination) {
  EXPECT_EXIT(
      {
        StartFaultHandling();
        fault::RunTrapped(WriteThroughNull, nullptr);
      },
      ::testing::ExitedWithCode(fault::kErrorMemoryFault), "run-time error 216 at ");
  EXPECT_EXIT(
      {
        StartFaultHandling();
        fault::RunTrapped(OverflowTheStack, nullptr);
      },
      ::testing::ExitedWithCode(fault::kErrorStackOverflow), "run-time error 202 at ");
  EXPECT_EXIT(
      {
        StartFaultHandling();
        ThrowUncaught();
      },
      ::testing::ExitedWithCode(fault::kErrorUncaughtException), "run-time error 217 at 0000:0000");
  EXPECT_EXIT(
      {
        StartFaultHandling();
        ThrowBadAlloc();
      },
      ::testing::ExitedWithCode(fault::kErrorHeapOverflow), "run-time error 203 at 0000:0000");
}

}  // namespace
