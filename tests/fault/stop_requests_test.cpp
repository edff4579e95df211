/*
 * Checks that a stop signal only leaves a request, which is acted on later: by an explicit service
 * call or at the end of the outermost critical section. Acting on it runs the exit chain and ends
 * the process with 255, so those cases run in a child process.
 */
#include "fault/stop_requests.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "fault/exit_chain.h"
#include "host/signals.h"

namespace {

void PrintChainRan() { std::fputs("chain ran\n", stderr); }

// "handler returned" comes before the chain's text, which shows that the signal handler itself
// neither ran the chain nor ended the process.
TEST(StopDeathTest, StopSignalsEndThroughTheChainWith255) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          fault::ClearExitChainForTest();
          fault::InstallExitProc(PrintChainRan);
          ASSERT_TRUE(fault::InstallStopHandling());
          std::raise(signal_number);
          std::fputs("handler returned\n", stderr);
          host::ServicePendingStop();
        },
        ::testing::ExitedWithCode(fault::kBreakExitCode), "^handler returned\nchain ran\n$")
        << signal_number;
  }
}

// The sections nest two deep. The service call inside them does nothing, and the first End only
// goes back to depth one. The second End reaches zero and leaves, so "not reached" is missing from
// the output.
TEST(StopDeathTest, AStopInsideACriticalSectionWaitsForItsEnd) {
  EXPECT_EXIT(
      {
        fault::ClearExitChainForTest();
        fault::InstallExitProc(PrintChainRan);
        ASSERT_TRUE(fault::InstallStopHandling());
        host::BeginCriticalSection();
        host::BeginCriticalSection();
        std::raise(SIGTERM);
        host::ServicePendingStop();
        host::EndCriticalSection();
        std::fputs("rebuild committed\n", stderr);
        host::EndCriticalSection();
        std::fputs("not reached\n", stderr);
      },
      ::testing::ExitedWithCode(255), "^rebuild committed\nchain ran\n$");
}

TEST(Stop, NoRequestNoEnd) {
  ASSERT_TRUE(fault::InstallStopHandling());
  // Drops any earlier request, which would otherwise end the test process at the next call.
  host::ClearStopRequest();
  fault::ServiceStopRequest();
  { host::CriticalSection section; }
  EXPECT_FALSE(host::StopRequested());
}

}  // namespace
