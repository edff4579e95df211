/*
 * Tests taking over interrupt vectors through numbered slots and giving them back, one at a time
 * or all together by the exit chain. A slot keeps the vector it replaced until it is restored, and
 * is then free. The fixture sets known old vectors first, so each test can tell whether the right
 * one came back.
 */
#include "fault/vector_registry.h"

#include <gtest/gtest.h>

#include "fault/exit_chain.h"

namespace {

// Empty functions that serve only as addresses to compare.
void OldTimer() {}
void NewTimer() {}
void OldKeyboard() {}
void NewKeyboard() {}
void NewerKeyboard() {}

constexpr uint8_t kTimerInterrupt = 0x1C;
constexpr uint8_t kKeyboardInterrupt = 0x09;

class VectorRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The chain is cleared before the registry starts, so that whatever the registry hangs in it
    // for restoring the vectors is kept.
    fault::ClearExitChainForTest();
    fault::InitVectorRegistry();
    fault::SetIntVector(kTimerInterrupt, OldTimer);
    fault::SetIntVector(kKeyboardInterrupt, OldKeyboard);
  }
  void TearDown() override { fault::ClearExitChainForTest(); }
};

TEST_F(VectorRegistryTest, RestoreVectorPutsBackTheSavedVectorOnce) {
  // Slot 3 now holds OldTimer, the vector in force at this moment.
  ASSERT_TRUE(fault::TakeOverVector(3, kTimerInterrupt, NewTimer));
  EXPECT_EQ(fault::GetIntVector(kTimerInterrupt), NewTimer);
  fault::RestoreVector(3);
  EXPECT_EQ(fault::GetIntVector(kTimerInterrupt), OldTimer);
  EXPECT_FALSE(fault::VectorSlotInstalled(3));
  // An emptied slot does nothing: a vector set since stays.
  fault::SetIntVector(kTimerInterrupt, NewTimer);
  fault::RestoreVector(3);
  EXPECT_EQ(fault::GetIntVector(kTimerInterrupt), NewTimer);
}

TEST_F(VectorRegistryTest, SlotsOutsideOneToTwentyDoNothing) {
  EXPECT_FALSE(fault::TakeOverVector(0, kTimerInterrupt, NewTimer));
  EXPECT_FALSE(fault::TakeOverVector(21, kTimerInterrupt, NewTimer));
  ASSERT_TRUE(fault::TakeOverVector(1, kTimerInterrupt, NewTimer));
  ASSERT_TRUE(fault::TakeOverVector(20, kKeyboardInterrupt, NewKeyboard));
  // The refusal must also leave the vector alone: NewKeyboard is still set at the end.
  EXPECT_FALSE(fault::TakeOverVector(20, kKeyboardInterrupt, NewerKeyboard));  // in use
  fault::RestoreVector(0);
  fault::RestoreVector(21);
  EXPECT_EQ(fault::GetIntVector(kTimerInterrupt), NewTimer);
  EXPECT_EQ(fault::GetIntVector(kKeyboardInterrupt), NewKeyboard);
}

TEST_F(VectorRegistryTest, ExitChainRestoresAllFromSlotTwentyDown) {
  // Two slots on one interrupt: going from 20 down to 1 unwinds them in the
  // reverse order of taking over, so the oldest vector comes back.
  ASSERT_TRUE(fault::TakeOverVector(2, kKeyboardInterrupt, NewKeyboard));
  // Slot 2 saved OldKeyboard and slot 5 saved NewKeyboard. Restoring 5 and then 2 ends with
  // OldKeyboard; the other way round, NewKeyboard would be left in place.
  ASSERT_TRUE(fault::TakeOverVector(5, kKeyboardInterrupt, NewerKeyboard));
  ASSERT_TRUE(fault::TakeOverVector(7, kTimerInterrupt, NewTimer));
  fault::RunExitChain();
  EXPECT_EQ(fault::GetIntVector(kKeyboardInterrupt), OldKeyboard);
  EXPECT_EQ(fault::GetIntVector(kTimerInterrupt), OldTimer);
  for (int slot = 1; slot <= fault::kVectorSlots; ++slot) EXPECT_FALSE(fault::VectorSlotInstalled(slot));
}

}  // namespace
