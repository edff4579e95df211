// Environment, work directory, heap budget and the fake clock.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/heap.h"
#include "host/process.h"

namespace {

namespace fs = std::filesystem;

TEST(WorkDir, PrivateUnderTmpdirAndRemovedWithItsContents) {
  const fs::path base = fs::temp_directory_path() / "hostfs-workdir-base";
  fs::create_directories(base);
  // Kept as an optional because an unset variable and an empty one are different states to
  // restore.
  const auto old_tmpdir = host::GetEnv("TMPDIR");
  host::SetEnv("TMPDIR", base.string());
  // WorkDir hands out the same path again while its directory exists, so one made earlier in this
  // process has to go before the new TMPDIR can take effect.
  host::RemoveWorkDir();

  const std::string dir = host::WorkDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(fs::path(dir).parent_path(), base);
  EXPECT_EQ(host::WorkDir(), dir);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask drops the file type bits. Only the owner may enter the directory, whatever the
  // permissions of its parent.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link inside must go, not what it points at.
  const fs::path outside = base / "outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_directory(fs::path(dir) / "sub");
  std::ofstream(fs::path(dir) / "sub" / "VORN9705.DDD") << "x";
  // The link leads to the parent, which holds both the work directory and outside.txt, so a
  // removal that followed it would delete outside.txt too.
  fs::create_symlink(base, fs::path(dir) / "link");
  host::RemoveWorkDir();
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(fs::exists(outside));

  if (old_tmpdir) host::SetEnv("TMPDIR", *old_tmpdir); else host::UnsetEnv("TMPDIR");
  fs::remove_all(base);
}

TEST(Environment, ValuesAreCodePage437) {
  host::SetEnv("HOSTFS_TEST_VAR", "/data/caf\x82");
  // Read past the host layer to show what is really stored: the byte 0x82 goes out as the two
  // UTF-8 bytes C3 A9.
  EXPECT_EQ(getenv("HOSTFS_TEST_VAR"), std::string("/data/caf\xC3\xA9"));
  EXPECT_EQ(host::GetEnv("HOSTFS_TEST_VAR"), "/data/caf\x82");
  // Set directly, since the euro sign cannot be passed through SetEnv. GetEnv then treats the
  // variable as absent, though it exists.
  setenv("HOSTFS_TEST_VAR", "\xE2\x82\xAC", 1);
  EXPECT_FALSE(host::GetEnv("HOSTFS_TEST_VAR").has_value());
  host::UnsetEnv("HOSTFS_TEST_VAR");
  EXPECT_FALSE(host::GetEnv("HOSTFS_TEST_VAR").has_value());
}

TEST(OwnPath, IsTheRunningExecutableUnlessOverridden) {
  // Compares the files and not the path texts, because /proc/self/exe is a link to the program.
  EXPECT_TRUE(fs::equivalent(host::OwnPath(), "/proc/self/exe"));
  host::SetOwnPathForTest("/opt/VORN9705");
  EXPECT_EQ(host::OwnPath(), "/opt/VORN9705");
  host::SetOwnPathForTest("");
}

TEST(HeapBudget, AllocationsTakeFromTheBudgetAndGiveBack) {
  host::ScopedHeapBudget budget(1000);
  EXPECT_EQ(host::LargestFreeBlock(), 1000u);
  void* a = host::HeapAllocate(600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(host::TotalFree(), 400u);
  // 1000 - 600 leaves 400, so 401 is one byte too many and 400 just fits. The refused calls must
  // take nothing, or the full 1000 would not come back at the end.
  EXPECT_EQ(host::HeapAllocate(401), nullptr);
  EXPECT_FALSE(host::HeapReserve(401));
  EXPECT_TRUE(host::HeapFits(400));
  // The caller states the size, and that is what goes back to the budget, so it has to equal the
  // size allocated.
  host::HeapRelease(a, 600);
  EXPECT_EQ(host::LargestFreeBlock(), 1000u);
}

TEST(HeapBudget, UnlimitedByDefault) {
  EXPECT_EQ(host::LargestFreeBlock(), 0x7FFFFFFFu);
  void* block = host::HeapAllocate(1 << 20);
  EXPECT_NE(block, nullptr);
  host::HeapRelease(block, 1 << 20);
}

TEST(FakeClock, TicksAreExactAfterSetTicksAndSleepsAdvanceThem) {
  host::FakeClock clock;
  for (uint32_t ticks : {0u, 1u, 18u, 40u, 1092u, 1573000u, host::kTicksPerDay - 1}) {
    clock.SetTicks(ticks);
    EXPECT_EQ(clock.Ticks(), ticks);
  }
  clock.SetTicks(host::kTicksPerDay - 1);
  // 100 ms is about 1.8 ticks at roughly 18.2 ticks a second, so one full tick passes and the last
  // tick of the day turns into 0.
  clock.SleepMs(100);  // past midnight the count starts again
  EXPECT_EQ(clock.Ticks(), 0u);
  clock.SetTicks(0);
  clock.SleepMs(1000);
  EXPECT_EQ(clock.Ticks(), 18u);
  EXPECT_EQ(clock.sleep_count(), 2);
  EXPECT_EQ(clock.sleeps()[1], 1000u);
  // The sum of both sleeps, 100 + 1000; setting the ticks in between does not clear the record.
  EXPECT_EQ(clock.total_slept_ms(), 1100u);
  host::SetClock(&clock);
  EXPECT_EQ(&host::Clk(), &clock);
  // The fake clock lives on this function's stack, so it must be uninstalled before the test
  // returns.
  host::SetClock(nullptr);
  EXPECT_LT(host::Clk().Ticks(), host::kTicksPerDay);
}

}  // namespace
