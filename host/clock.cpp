// The host clock and the fake one.
#include "host/clock.h"

#include <time.h>

#include <cerrno>

namespace host {
namespace {

// Milliseconds in a day of 24 hours; both clocks divide by it to scale milliseconds to ticks.
constexpr uint64_t kMsPerDay = 86400000ull;

class RealClock : public Clock {
 public:
  uint32_t Ticks() noexcept override {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    if (localtime_r(&now.tv_sec, &local) == nullptr) return 0;
    // Built from the local wall-clock fields, so a leap second counts as second 59 and cannot push
    // the sum past midnight.
    const uint64_t ms = (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 +
                         (local.tm_sec > 59 ? 59 : local.tm_sec)) * 1000 +
                        static_cast<uint64_t>(now.tv_nsec) / 1000000;
    // Multiplying before dividing keeps the fraction, and 64 bits hold the product: noon is
    // 43200000 ms, which gives 786520 ticks.
    const uint64_t ticks = ms * kTicksPerDay / kMsPerDay;
    return ticks >= kTicksPerDay ? kTicksPerDay - 1 : static_cast<uint32_t>(ticks);
  }

  LocalDateTime Now() noexcept override {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    LocalDateTime result;
    if (localtime_r(&now.tv_sec, &local) == nullptr) return result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    result.hundredths = static_cast<int>(now.tv_nsec / 10000000);
    result.day_of_week = local.tm_wday;
    return result;
  }

  void SleepMs(uint32_t delay_ms) noexcept override {
    struct timespec left = {static_cast<time_t>(delay_ms / 1000), static_cast<long>(delay_ms % 1000) * 1000000L};
    // nanosleep writes the unslept remainder back into left, so a signal resumes the wait instead
    // of restarting it; any other error ends it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

Clock* g_clock = nullptr;

}  // namespace

Clock& Clk() noexcept {
  static RealClock real;
  return g_clock != nullptr ? *g_clock : real;
}

void SetClock(Clock* clock) noexcept { g_clock = clock; }

uint32_t FakeClock::Ticks() noexcept {
  // The modulo wraps at midnight, while ms_ itself keeps growing.
  return static_cast<uint32_t>((ms_ % kMsPerDay) * kTicksPerDay / kMsPerDay);
}

void FakeClock::SleepMs(uint32_t delay_ms) noexcept {
  // Once kMaxSleeps delays are recorded, later ones still count in the total and move the time.
  if (sleep_count_ < kMaxSleeps) sleeps_[sleep_count_++] = delay_ms;
  total_slept_ms_ += delay_ms;
  ms_ += delay_ms;
}

}  // namespace host
