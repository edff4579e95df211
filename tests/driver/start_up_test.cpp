#include "driver/start_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_state.h"
#include "env/text_collector.h"
#include "fault/exit_chain.h"
#include "fault/fatal_report.h"
#include "fault/runtime_trap.h"
#include "host/file_system.h"
#include "host/signals.h"

namespace driver {
namespace {

// The modules in the order they must initialise, and the ones among them
// whose exit procedures must run, newest first, at every end.
const std::vector<std::string> kOrder = {
    "run-time library", "screen kit",         "delay calibration",  "text buffer hooks",
    "screen writer",    "printer",            "string tables",      "window manager",
    "keyboard",         "DOS version",        "date texts",         "run-time error trap",
    "fatal-error report", "open-file registry", "open-file limit",  "line editor",
    "elapsed timer",    "mouse",              "pick list",          "input line",
    "CRC tables",       "preset one",         "preset two",         "vector registry",
    "archive engine",   "entry list",         "environment lookup", "environment",
};
const std::vector<std::string> kExitOrder = {
    "environment", "vector registry", "input line", "mouse",
    "run-time error trap", "printer", "screen kit",
};

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override { fault::ClearExitChainForTest(); }
  void TearDown() override {
    fault::RunExitChain();
    fault::SetExitTrace(nullptr);
    fault::ClearExitChainForTest();
    fault::ResetFatalReportForTest();
    fault::ResetTrapForTest();
    fault::EnableTrap(false, nullptr);
    host::RemoveStopSignals();
  }
};

TEST_F(StartUpTest, ModulesStartInOrderAndTheirExitProceduresRunInReverse) {
  std::string start_dir;
  ASSERT_EQ(host::Fs().GetCurrentDir(&start_dir), host::kDosOk);

  ASSERT_EQ(StartUp(StartUpMode::Batch), StartUpResult::Ready);
  EXPECT_EQ(StartUpTrace(), kOrder);
  EXPECT_EQ(fault::ExitProcCount(), static_cast<int>(kExitOrder.size()));

  // What the body takes for granted is there once the start-up is done.
  EXPECT_NE(PacketList(), nullptr);
  EXPECT_GT(env::TheTextBlock().capacity, 0u);
  EXPECT_EQ(fault::StandardActionText(), "Print Screen And Notify MORVEX");
  EXPECT_TRUE(fault::TrapEnabled());
  EXPECT_EQ(StartDirectory(), start_dir);

  // The body may leave the current directory anywhere; the end returns.
  ASSERT_EQ(host::Fs().SetCurrentDir("/"), host::kDosOk);
  fault::RunExitChain();
  EXPECT_EQ(ExitProcTrace(), kExitOrder);
  EXPECT_EQ(PacketList(), nullptr);
  EXPECT_EQ(env::TheTextBlock().capacity, 0u);
  std::string end_dir;
  ASSERT_EQ(host::Fs().GetCurrentDir(&end_dir), host::kDosOk);
  EXPECT_EQ(end_dir, start_dir);
}

}  // namespace
}  // namespace driver
