// The recorded speaker and the printer ports with no printer attached.
#include "host/sound.h"

#include "host/clock.h"
#include "host/screen.h"

namespace host {
namespace {

ToneEvent g_tones[kMaxToneEvents];
size_t g_tone_count = 0;
bool g_sounding = false;

// Status of a port with nothing attached: the I/O error bit (3) set and
// "selected" (bit 4) clear. Only "selected" matters to a flush.
constexpr uint8_t kNothingAttachedStatus = 0x08;

void Record(bool on, uint16_t frequency_hz) noexcept {
  if (g_tone_count < kMaxToneEvents) g_tones[g_tone_count] = ToneEvent{on, frequency_hz, Clk().Ticks()};
  ++g_tone_count;
}

}  // namespace

void SpeakerOn(uint16_t frequency_hz) noexcept {
  if (frequency_hz < kLowestToneHz) return;
  g_sounding = true;
  Record(true, frequency_hz);
}

void SpeakerOff() noexcept {
  g_sounding = false;
  Record(false, 0);
}

bool SpeakerSounding() noexcept { return g_sounding; }

const ToneEvent* ToneRecord() noexcept { return g_tones; }
size_t ToneRecordSize() noexcept { return g_tone_count < kMaxToneEvents ? g_tone_count : kMaxToneEvents; }
size_t ToneEventCount() noexcept { return g_tone_count; }
void ClearToneRecord() noexcept {
  g_tone_count = 0;
  g_sounding = false;
}

void RingBell() noexcept { CurrentPresenter().Bell(); }

uint8_t PrinterStatus(int port) noexcept {
  (void)port;
  return kNothingAttachedStatus;
}

uint16_t PrinterFlush(int port, const uint8_t* bytes, size_t length, size_t* sent) noexcept {
  if (sent != nullptr) *sent = 0;
  if (length == 0) return 0;
  // The first character is not printed, so sending stops there.
  return static_cast<uint16_t>((bytes[0] << 8) | PrinterStatus(port));
}

}  // namespace host
