// Time: the host clock as the system sees it (BIOS timer ticks since local
// midnight, local date and time) and sleeping delays. A settable fake clock
// stands in for tests.
#pragma once

#include <cstdint>

namespace host {

constexpr uint32_t kTicksPerDay = 1573040;

struct LocalDateTime {
  int year = 1980;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int day_of_week = 2;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Timer ticks since local midnight (0 .. kTicksPerDay - 1).
  virtual uint32_t Ticks() noexcept = 0;
  virtual LocalDateTime Now() noexcept = 0;
  // Sleeps delay_ms milliseconds (the fake advances its time instead).
  virtual void SleepMs(uint32_t delay_ms) noexcept = 0;
};

// The clock in use; the real one unless a test installed another.
Clock& Clk() noexcept;
void SetClock(Clock* clock) noexcept;  // nullptr: back to the real one

// A clock that only moves when told to, or when slept on.
class FakeClock : public Clock {
 public:
  uint32_t Ticks() noexcept override;
  LocalDateTime Now() noexcept override { return now_; }
  void SleepMs(uint32_t delay_ms) noexcept override;

  // Rounds up to the millisecond, so that Ticks() then answers ticks exactly.
  void SetTicks(uint32_t ticks) noexcept {
    ms_ = (static_cast<uint64_t>(ticks) * 86400000ull + kTicksPerDay - 1) / kTicksPerDay;
  }
  void AdvanceMs(uint64_t ms) noexcept { ms_ += ms; }
  void SetNow(const LocalDateTime& now) noexcept { now_ = now; }
  // Every sleep so far, in order (milliseconds); the first kMaxSleeps are kept.
  const uint64_t* sleeps() const noexcept { return sleeps_; }
  int sleep_count() const noexcept { return sleep_count_; }
  uint64_t total_slept_ms() const noexcept { return total_slept_ms_; }

 private:
  uint64_t ms_ = 0;  // milliseconds since midnight, wraps at a day
  LocalDateTime now_;
  static constexpr int kMaxSleeps = 4096;
  uint64_t sleeps_[kMaxSleeps] = {};
  int sleep_count_ = 0;
  uint64_t total_slept_ms_ = 0;
};

}  // namespace host
