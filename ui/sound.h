// The speaker and the printer device.
//
// The speaker is driven through the host's recording speaker; delays sleep on
// the host clock after the screen has been shown. The printer device is a
// buffered text stream bound to one of LPT1-LPT3; the program sets it up at
// start-up and writes nothing to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ui {

// Iterations of the counting loop per millisecond; 55 until calibrated. The
// host sleeps instead of counting, so calibration keeps the value as it is.
uint16_t& LoopsPerMillisecond() noexcept;

// Start-up: measures LoopsPerMillisecond (on the host: sets it to 55).
void CalibrateDelay() noexcept;

// The interval timer's clock and the divisor it is programmed with for a tone.
constexpr uint32_t kTimerClockHz = 1193181;
constexpr uint16_t kLowestToneHz = 19;
constexpr uint16_t TimerDivisor(uint16_t frequency_hz) noexcept {
  return static_cast<uint16_t>(kTimerClockHz / frequency_hz);
}

// Starts a continuous tone, or changes its pitch without a gap. Frequencies
// below kLowestToneHz change nothing.
void SpeakerOn(uint16_t frequency_hz) noexcept;
void SpeakerOff() noexcept;

// Waits about count milliseconds; 0 returns at once.
void WaitMilliseconds(uint16_t count) noexcept;

// A text output stream bound to a printer port (0, 1, 2 = LPT1, LPT2, LPT3).
// Writing fills a 128-character buffer; the stream sends it whenever it is
// full and at the end of every write. A character is printed only when the
// port reports "selected"; otherwise sending stops there, the unsent
// characters are dropped and the stream's I/O result becomes character * 256
// + status.
class PrinterDevice {
 public:
  static constexpr size_t kBufferSize = 128;

  // Sets the stream up on `port` with an empty buffer and a clear result.
  void Setup(int port) noexcept;
  void Open() noexcept {}
  // Sends what is still buffered.
  void Close() noexcept { Flush(); }
  void Write(std::string_view text) noexcept;

  int port() const noexcept { return port_; }
  size_t buffered() const noexcept { return count_; }
  // The I/O result of the last failed flush, 0 when none failed; reading it
  // clears it, as the stream's result does.
  uint16_t TakeIoResult() noexcept;

 private:
  void Flush() noexcept;

  int port_ = 0;
  uint8_t buffer_[kBufferSize] = {};
  size_t count_ = 0;
  uint16_t io_result_ = 0;
};

// The program's printer device and its configured port (0 to 2, 0 at
// start-up).
PrinterDevice& Printer() noexcept;
uint8_t& PrinterPort() noexcept;

// Ports 1 to 3 select LPT1 to LPT3, any other value LPT1; the device is set
// up again and opened for output.
void SelectPrinter(uint8_t port) noexcept;

// Start-up: sets the device up on LPT1 and opens it. ClosePrinter is its
// exit procedure, chained by whoever runs the start-up.
void InitPrinter() noexcept;
void ClosePrinter() noexcept;

}  // namespace ui
