/*
 * Exercises the chain of exit procedures: the order they run in, how many fit, and how Halt leaves
 * the process through them. The in-process tests let small procedures append a letter to one
 * shared string. The fixture empties both the chain and that string first, because both outlive a
 * single test. The Halt tests run in a child process and read the order from stderr, since Halt
 * ends the process.
 */
#include "fault/exit_chain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string g_trace;

void ProcA() { g_trace += 'A'; }
void ProcB() { g_trace += 'B'; }
void ProcC() { g_trace += 'C'; }

class ExitChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fault::ClearExitChainForTest();
    g_trace.clear();
  }
  void TearDown() override { fault::ClearExitChainForTest(); }
};

TEST_F(ExitChainTest, RunsNewestFirstAndOnlyOnce) {
  ASSERT_TRUE(fault::InstallExitProc(ProcA));
  ASSERT_TRUE(fault::InstallExitProc(ProcB));
  ASSERT_TRUE(fault::InstallExitProc(ProcC));
  fault::RunExitChain();
  EXPECT_EQ(g_trace, "CBA");
  // The first run emptied the chain, so a second run must add no letters.
  fault::RunExitChain();
  EXPECT_EQ(g_trace, "CBA");
  EXPECT_EQ(fault::ExitProcCount(), 0);
}

TEST_F(ExitChainTest, RefusesWhenFullAndRefusesNull) {
  EXPECT_FALSE(fault::InstallExitProc(nullptr));
  for (int i = 0; i < fault::kMaxExitProcs; ++i) ASSERT_TRUE(fault::InstallExitProc(ProcA));
  EXPECT_FALSE(fault::InstallExitProc(ProcB));
  fault::RunExitChain();
  // Exactly kMaxExitProcs letters and no B: the refused procedure left no entry behind.
  EXPECT_EQ(g_trace, std::string(fault::kMaxExitProcs, 'A'));
}

void PrintA() { std::fputs("A", stderr); }
void PrintB() { std::fputs("B", stderr); }
void HaltAgainWith7() {
  std::fputs("N", stderr);
  fault::Halt(7);
}
void ChangeCodeTo9() { fault::SetExitCode(9); }

TEST(ExitChainDeathTest, HaltRunsTheChainThenLeavesWithTheCode) {
  EXPECT_EXIT(
      {
        fault::ClearExitChainForTest();
        fault::InstallExitProc(PrintA);
        fault::InstallExitProc(PrintB);
        fault::Halt(3);
      },
      ::testing::ExitedWithCode(3), "^BA$");
}

// The chain runs newest first: B, then N, whose nested Halt(7) carries on with A and replaces code
// 3 by 7. A nested Halt that started the chain over would print B twice.
TEST(ExitChainDeathTest, HaltFromAnExitProcGoesOnWithTheRestOfTheChain) {
  EXPECT_EXIT(
      {
        fault::ClearExitChainForTest();
        fault::InstallExitProc(PrintA);
        fault::InstallExitProc(HaltAgainWith7);
        fault::InstallExitProc(PrintB);
        fault::Halt(3);
      },
      ::testing::ExitedWithCode(7), "^BNA$");
}

// The exit code is read after the chain has run, so the 9 set there wins over the 0 given to Halt.
TEST(ExitChainDeathTest, AnExitProcMayChangeTheExitCode) {
  EXPECT_EXIT(
      {
        fault::ClearExitChainForTest();
        fault::InstallExitProc(ChangeCodeTo9);
        fault::Halt(0);
      },
      ::testing::ExitedWithCode(9), "");
}

}  // namespace
