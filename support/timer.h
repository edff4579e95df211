// The elapsed-time timer on the BIOS tick counter, and the date and time
// texts, all read from host::Clk().
#pragma once

#include <cstdint>
#include <string>

namespace support {

struct ElapsedTimer {
  int32_t start = 0;   // BIOS tick count when started
  int32_t expiry = 0;  // start + period; kept, not used here
};

// (s * 1675) div 92 in signed 32-bit arithmetic (the product wraps).
int32_t TicksFromSeconds(int32_t s) noexcept;
// ((t + 9) * 92) div 1675 in signed 32-bit arithmetic.
int32_t SecondsFromTicks(int32_t t) noexcept;
// Starts the timer now with a period of t ticks, limited to one day
// (negative periods pass unchanged).
void StartTimer(ElapsedTimer* timer, int32_t t) noexcept;
// StartTimer(timer, TicksFromSeconds(s)).
void StartTimerSeconds(ElapsedTimer* timer, int32_t s) noexcept;
// Ticks since the start; a counter that passed midnight is allowed for.
int32_t ElapsedTicks(const ElapsedTimer& timer) noexcept;
// SecondsFromTicks(ElapsedTicks(timer)).
int32_t ElapsedSeconds(const ElapsedTimer& timer) noexcept;
// Total minutes (two digits at least, not reduced modulo 60), ":", seconds
// as two digits: 65 s gives "01:05", 6000 s gives "100:00".
std::string ElapsedText(const ElapsedTimer& timer);

// The current date as "Sunday  December 20, 2026" (two blanks after the day
// name); at most 40 characters.
std::string LongDateText();
// The current time as "3:07 pm", "12:05 am"; at most 10 characters.
std::string TimeText();

}  // namespace support
