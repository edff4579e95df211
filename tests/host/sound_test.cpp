// The recorded speaker and the printer ports with nothing attached.
#include "host/sound.h"

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/screen.h"

namespace host {
namespace {

TEST(Speaker, RecordsTonesWithTheirTimeAndIgnoresTooLowFrequencies) {
  FakeClock clock;
  SetClock(&clock);
  ClearToneRecord();
  SpeakerOn(150);
  clock.SleepMs(100);
  SpeakerOn(18);  // below the lowest tone: nothing changes
  SpeakerOn(400);
  clock.SleepMs(100);
  SpeakerOff();
  // The clock is a local variable, so it is taken out before the checks, where a failing ASSERT
  // would return early.
  SetClock(nullptr);

  ASSERT_EQ(ToneRecordSize(), 3u);
  const ToneEvent* tones = ToneRecord();
  EXPECT_TRUE(tones[0].on);
  EXPECT_EQ(tones[0].frequency_hz, 150);
  EXPECT_EQ(tones[1].frequency_hz, 400);
  EXPECT_FALSE(tones[2].on);
  EXPECT_EQ(tones[0].ticks, 0u);
  // 100 ms is 1.82 ticks.
  EXPECT_EQ(tones[1].ticks, 1u);
  // 200 ms is 3.64 ticks and only whole ticks are kept, hence 3.
  EXPECT_EQ(tones[2].ticks, 3u);
  EXPECT_FALSE(SpeakerSounding());
}

TEST(Speaker, KeepsTheFirstEventsAndCountsTheRest) {
  ClearToneRecord();
  // Each frequency is 1000 plus its index, so the last kept slot shows that the early events stay
  // and the late ones are dropped.
  for (size_t i = 0; i < kMaxToneEvents + 10; ++i) SpeakerOn(static_cast<uint16_t>(1000 + i));
  EXPECT_EQ(ToneRecordSize(), kMaxToneEvents);
  EXPECT_EQ(ToneEventCount(), kMaxToneEvents + 10);
  EXPECT_EQ(ToneRecord()[kMaxToneEvents - 1].frequency_hz, 1000 + kMaxToneEvents - 1);
  EXPECT_TRUE(SpeakerSounding());
  ClearToneRecord();
  EXPECT_EQ(ToneRecordSize(), 0u);
}

TEST(Speaker, RingBellRingsThePresenterOnce) {
  NullPresenter presenter;
  SetPresenter(&presenter);
  RingBell();
  SetPresenter(nullptr);
  EXPECT_EQ(presenter.bells(), 1);
}

TEST(Printer, FlushReportsNotSelectedOnEveryPort) {
  const uint8_t text[] = {'H', 'i'};
  for (int port = 0; port < kPrinterPortCount; ++port) {
    // Starts at 99 so that the zero checked below must have been written by PrinterFlush.
    size_t sent = 99;
    const uint16_t error = PrinterFlush(port, text, sizeof(text), &sent);
    // The high byte carries the first character that was not sent, the low byte the port's status.
    EXPECT_EQ(error >> 8, 'H') << port;
    EXPECT_EQ(error & kPrinterStatusSelected, 0) << port;
    EXPECT_EQ(error & 0xFF, PrinterStatus(port)) << port;
    EXPECT_EQ(sent, 0u);
  }
  // With nothing to send there is no error, and the count pointer may be null.
  EXPECT_EQ(PrinterFlush(0, text, 0, nullptr), 0);
}

}  // namespace
}  // namespace host
