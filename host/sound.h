// The speaker and the printer ports.
//
// The host has no PC speaker: tones are recorded (frequency, on/off, when)
// so tests can read them, and are otherwise silent. The waits between tones
// are the caller's (host::Delay or host::Clk().SleepMs) and still happen.
// No printer is attached to LPT1-LPT3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/dos_errors.h"

namespace host {

// Frequencies below this change nothing (the timer divisor would not fit).
constexpr uint16_t kLowestToneHz = 19;

struct ToneEvent {
  bool on = false;        // true: a tone starts or changes pitch; false: silence
  uint16_t frequency_hz = 0;  // 0 for silence
  uint32_t ticks = 0;     // host::Clk().Ticks() at the time
};

// Starts a continuous tone (or changes its pitch). Below kLowestToneHz
// nothing happens and nothing is recorded.
void SpeakerOn(uint16_t frequency_hz) noexcept;
// Silences the speaker; recorded even when no tone sounds.
void SpeakerOff() noexcept;
bool SpeakerSounding() noexcept;

// The record of tones since the last ClearToneRecord, oldest first. It keeps
// the first kMaxToneEvents events; later ones are counted but not kept.
constexpr size_t kMaxToneEvents = 1024;
const ToneEvent* ToneRecord() noexcept;
size_t ToneRecordSize() noexcept;  // events kept
size_t ToneEventCount() noexcept;  // events seen, kept or not
void ClearToneRecord() noexcept;

// The error beep's sound on the host: rings the terminal bell once through
// the current presenter. The caller plays and records the tune itself.
void RingBell() noexcept;

// Printer ports: 0, 1, 2 are LPT1, LPT2, LPT3.
constexpr int kPrinterPortCount = 3;
// BIOS printer status bit "selected" (bit 4); never set on the host.
constexpr uint8_t kPrinterStatusSelected = 0x10;

// The status byte BIOS printer service would report for the port: no printer
// is attached, so it is never "selected".
uint8_t PrinterStatus(int port) noexcept;

// Sends `length` bytes to the port. No printer is selected, so nothing is
// sent: the result is the device's input/output error, the first character
// times 256 plus the status byte, and 0 only when length is 0. *sent (if
// given) gets the number of bytes printed (always 0 here).
uint16_t PrinterFlush(int port, const uint8_t* bytes, size_t length, size_t* sent) noexcept;

}  // namespace host
