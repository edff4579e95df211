/*
 * Passes tones, waits and printer text on to the host. Printer text gathers in the device's buffer
 * and reaches the host in Flush, which runs when the buffer is full and at the end of each write.
 * The printer device, its port and the loop count are shared with callers through references.
 */
#include "ui/sound.h"

#include "host/screen.h"
#include "host/sound.h"

namespace ui {

namespace {

constexpr uint16_t kDefaultLoopsPerMillisecond = 55;

uint16_t g_loops_per_millisecond = kDefaultLoopsPerMillisecond;
PrinterDevice g_printer;
uint8_t g_printer_port = 0;

}  // namespace

uint16_t& LoopsPerMillisecond() noexcept { return g_loops_per_millisecond; }

void CalibrateDelay() noexcept { g_loops_per_millisecond = kDefaultLoopsPerMillisecond; }

void SpeakerOn(uint16_t frequency_hz) noexcept {
  if (frequency_hz < kLowestToneHz) return;
  host::SpeakerOn(frequency_hz);
}

void SpeakerOff() noexcept { host::SpeakerOff(); }

void WaitMilliseconds(uint16_t count) noexcept {
  if (count == 0) return;
  host::Delay(count);
}

void PrinterDevice::Setup(int port) noexcept {
  port_ = port;
  count_ = 0;
  io_result_ = 0;
}

void PrinterDevice::Write(std::string_view text) noexcept {
  for (char c : text) {
    if (count_ == kBufferSize) Flush();
    buffer_[count_++] = static_cast<uint8_t>(c);
  }
  Flush();
}

void PrinterDevice::Flush() noexcept {
  if (count_ == 0) return;
  const uint16_t result = host::PrinterFlush(port_, buffer_, count_, nullptr);
  // A later successful send keeps an earlier error, which stays until TakeIoResult or Setup clears
  // it.
  if (result != 0) io_result_ = result;
  count_ = 0;
}

uint16_t PrinterDevice::TakeIoResult() noexcept {
  const uint16_t result = io_result_;
  io_result_ = 0;
  return result;
}

PrinterDevice& Printer() noexcept { return g_printer; }

uint8_t& PrinterPort() noexcept { return g_printer_port; }

void SelectPrinter(uint8_t port) noexcept {
  const int index = (port >= 1 && port <= 3) ? port - 1 : 0;
  // Closing comes first so that anything still buffered goes to the old port; Setup empties the
  // buffer.
  g_printer.Close();
  g_printer.Setup(index);
  g_printer.Open();
}

void InitPrinter() noexcept {
  g_printer.Setup(0);
  g_printer.Open();
}

void ClosePrinter() noexcept { g_printer.Close(); }

}  // namespace ui
