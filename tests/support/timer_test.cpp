/*
 * Checks tick arithmetic, elapsed time and the clock texts against a fake clock. The fixture
 * installs that clock for each test and removes it afterwards. Tests set its ticks or its date and
 * time directly, so nothing waits and midnight can be crossed at will.
 */
#include "support/timer.h"

#include <gtest/gtest.h>

#include "host/clock.h"

namespace support {
namespace {

class TimerTest : public ::testing::Test {
 protected:
  TimerTest() { host::SetClock(&clock_); }
  ~TimerTest() override { host::SetClock(nullptr); }

  // Whole ticks: the fake counts milliseconds, so a tick count is set
  // exactly only at the start of its millisecond range.
  void SetTicks(uint32_t ticks) { clock_.SetTicks(ticks); }
  void SetTime(int hour, int minute) {
    host::LocalDateTime now;
    now.hour = hour;
    now.minute = minute;
    clock_.SetNow(now);
  }

  host::FakeClock clock_;
};

TEST_F(TimerTest, TickArithmetic) {
  EXPECT_EQ(SecondsFromTicks(0), 0);
  // Seconds are rounded to the nearest: at about 18.2 ticks a second, 10 ticks are 0.55 s and 28
  // are 1.54 s.
  EXPECT_EQ(SecondsFromTicks(10), 1);
  EXPECT_EQ(SecondsFromTicks(28), 2);
  EXPECT_EQ(TicksFromSeconds(1), 18);
  EXPECT_EQ(TicksFromSeconds(60), 1092);
  // The run's "forever" period: the product wraps to a quotient of 23342195.
  EXPECT_EQ(TicksFromSeconds(2147483647), 23342195);
}

TEST_F(TimerTest, ElapsedAcrossMidnight) {
  SetTicks(1573000);
  ElapsedTimer timer;
  StartTimerSeconds(&timer, 2147483647);
  ASSERT_NEAR(timer.start, 1573000, 1);
  // The period is far longer than a day, so the expiry is held at one day after the start.
  EXPECT_EQ(timer.expiry, timer.start + static_cast<int32_t>(host::kTicksPerDay));
  SetTicks(40);
  const int32_t elapsed = ElapsedTicks(timer);
  // The tick count starts again at midnight: 40 ticks up to 1573040 and 40 after it make 80.
  EXPECT_NEAR(elapsed, 80, 1);
  SetTicks(timer.start + 100);
  EXPECT_EQ(ElapsedTicks(timer), 100);
}

TEST_F(TimerTest, ElapsedText) {
  struct Case {
    int32_t seconds;
    const char* want;
  };
  // Minutes run on past the hour, so 3725 s is 62 minutes and 5 seconds, and from 100 minutes on
  // the text grows to six characters.
  const Case cases[] = {{0, "00:00"}, {65, "01:05"}, {3725, "62:05"}, {6000, "100:00"}};
  for (const Case& c : cases) {
    clock_.SetTicks(0);
    ElapsedTimer timer;
    StartTimer(&timer, 0);
    clock_.AdvanceMs(static_cast<uint64_t>(c.seconds) * 1000);
    EXPECT_EQ(ElapsedText(timer), c.want) << c.seconds << " s";
  }
}

TEST_F(TimerTest, TimeText) {
  struct Case {
    int hour;
    int minute;
    const char* want;
  };
  // Hours 0 and 12 both read as 12, and the hour gets no leading zero.
  const Case cases[] = {{0, 0, "12:00 am"},  {0, 5, "12:05 am"},  {12, 0, "12:00 pm"}, {12, 30, "12:30 pm"},
                        {15, 7, "3:07 pm"},  {11, 59, "11:59 am"}, {23, 59, "11:59 pm"}, {1, 0, "1:00 am"}};
  for (const Case& c : cases) {
    SetTime(c.hour, c.minute);
    EXPECT_EQ(TimeText(), c.want);
  }
}

TEST_F(TimerTest, LongDateText) {
  host::LocalDateTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 20;
  now.day_of_week = 0;
  clock_.SetNow(now);
  EXPECT_EQ(LongDateText(), "Sunday  December 20, 2026");
  now.month = 9;
  now.day = 3;
  // The weekday name follows this field, with 0 as Sunday, and is not worked out from the date.
  now.day_of_week = 3;
  clock_.SetNow(now);
  EXPECT_EQ(LongDateText(), "Wednesday  September 3, 2026");
}

}  // namespace
}  // namespace support
