// Elapsed timer and date texts.
#include "support/timer.h"

#include <algorithm>

#include "host/clock.h"
#include "support/strings.h"

namespace support {
namespace {

constexpr int32_t kTicksPerDay = static_cast<int32_t>(host::kTicksPerDay);
// 1675 / 92 ticks per second is the BIOS rate of about 18.2065.
constexpr int32_t kTickRateNumerator = 1675;
constexpr int32_t kTickRateDenominator = 92;
// Nine ticks are about half a second, so the truncating division in SecondsFromTicks rounds to the
// nearest second. One second is 18 ticks; without the addition 18 * 92 = 1656 would divide by 1675
// to 0, with it 27 * 92 = 2484 gives 1.
constexpr int32_t kRoundingTicks = 9;
constexpr size_t kLongDateMaxLength = 40;
constexpr size_t kTimeTextMaxLength = 10;

constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};

// Signed 32-bit product that wraps around like the 16-bit machine's.
int32_t WrappingMultiply(int32_t a, int32_t b) noexcept {
  // The product is formed in unsigned arithmetic because signed overflow is undefined in C++; the
  // cast back reads the low 32 bits as a signed number.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t WrappingAdd(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t NowTicks() noexcept { return static_cast<int32_t>(host::Clk().Ticks()); }

// Longer values keep their digits: 5 gives "05", 100 gives "100". ElapsedText relies on this for
// its minutes.
std::string TwoDigits(int v) { return NumText(v, 2, true); }

}  // namespace

int32_t TicksFromSeconds(int32_t s) noexcept {
  // Multiplying before dividing keeps the fraction of the rate: 10 s gives 16750 / 92 = 182 ticks,
  // not 180. The product wraps from 1282080 s on.
  return WrappingMultiply(s, kTickRateNumerator) / kTickRateDenominator;
}

int32_t SecondsFromTicks(int32_t t) noexcept {
  return WrappingMultiply(WrappingAdd(t, kRoundingTicks), kTickRateDenominator) / kTickRateNumerator;
}

void StartTimer(ElapsedTimer* timer, int32_t t) noexcept {
  t = std::min(t, kTicksPerDay);
  timer->start = NowTicks();
  // The sum is not reduced at midnight, so expiry can lie above kTicksPerDay.
  timer->expiry = WrappingAdd(timer->start, t);
}

void StartTimerSeconds(ElapsedTimer* timer, int32_t s) noexcept {
  StartTimer(timer, TicksFromSeconds(s));
}

int32_t ElapsedTicks(const ElapsedTimer& timer) noexcept {
  const int32_t now = NowTicks();
  // A count below the start is taken as exactly one midnight passed, so a run of a day or more
  // loses its whole days. Started 100 ticks before midnight and read at 50, the timer gives 150.
  if (now >= timer.start) return now - timer.start;
  // The counter passed midnight since the start.
  return WrappingAdd(kTicksPerDay - timer.start, now);
}

int32_t ElapsedSeconds(const ElapsedTimer& timer) noexcept {
  return SecondsFromTicks(ElapsedTicks(timer));
}

std::string ElapsedText(const ElapsedTimer& timer) {
  const int32_t s = ElapsedSeconds(timer);
  const int32_t m = s / 60;
  const int32_t r = s - m * 60;
  return StrTrimLeft(TwoDigits(m) + ":" + TwoDigits(r));
}

std::string LongDateText() {
  const host::LocalDateTime now = host::Clk().Now();
  const std::string day = StrTrim(kDayNames[std::clamp(now.day_of_week, 0, 6)]);
  // Months count from 1 and the table from 0. The clamp keeps an out-of-range clock value inside
  // the table, as it does for the day name above.
  const std::string month = StrTrim(kMonthNames[std::clamp(now.month, 1, 12) - 1]);
  return StrCut(day + "  " + month + " " + IntText(now.day) + ", " + IntText(now.year),
                kLongDateMaxLength);
}

std::string TimeText() {
  const host::LocalDateTime now = host::Clk().Now();
  int hour = now.hour;
  const char* suffix = "am";
  if (hour >= 12) {
    suffix = "pm";
    // Noon keeps its 12, 13 becomes 1, and midnight's 0 is turned into 12 below while the suffix
    // stays "am".
    if (hour != 12) hour -= 12;
  }
  if (hour == 0) hour = 12;
  return StrCut(IntText(hour) + ":" + TwoDigits(now.minute) + " " + suffix, kTimeTextMaxLength);
}

}  // namespace support
