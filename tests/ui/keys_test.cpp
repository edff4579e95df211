/*
 * Checks how raw keyboard words become key codes, how queued keys are taken, and what sounds,
 * waits, prompts and printer calls leave behind. Tests on the fixture push keys into the scripted
 * keyboard before the call that reads them. They then read the results from the tone record, the
 * fake clock, the recorded frames and the video buffer. The plain tests feed value tables to
 * functions that need none of these fakes.
 */
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/screen_text.h"
#include "ui/screen_writer.h"
#include "ui/sound.h"

namespace {

class KeysTest : public ui_test::UiTest {};

TEST(KeyCodeOf, KeysOfTheTerminalTable) {
  struct Case {
    host::KeyWord word;
    ui::KeyCode code;
  };
  // A word with a non-zero low byte yields that byte, as 0x1E61 gives 0x61, 'a'. With a zero low
  // byte the high byte counts: 0x1000 gives 0x10 + 128 = 144.
  const Case cases[] = {
      {host::kKeyEnter, 13}, {host::kKeyEsc, 27},   {host::kKeyBackspace, 8}, {host::kKeyTab, 9},
      {host::kKeyHome, 199}, {host::kKeyLeft, 203}, {host::kKeyRight, 205},   {host::kKeyEnd, 207},
      {host::kKeyDown, 208}, {host::kKeyDel, 211},  {host::kKeyUp, 200},      {host::kKeyPgDn, 209},
      {host::kKeyPgUp, 201}, {host::kKeyIns, 210},  {host::kKeyF1, 187},      {host::kKeyF10, 196},
      {host::kKeyF11, 5},    {host::kKeyF12, 6},    {0x1E01, 1},              {0x1000, 144},
      {0x1E61, 'a'},         {0x0082, 0x82},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::KeyCodeOf(c.word), c.code) << std::hex << c.word;
}

TEST_F(KeysTest, TakeKeyIfWaitingLooksOnlyAtTheHead) {
  EXPECT_FALSE(ui::TakeKeyIfWaiting(ui::kKeyEsc));  // empty buffer
  keys_.Push(host::kKeyDown);
  keys_.Push(host::kKeyEsc);
  // Esc waits behind Down, so the look fails and must leave both keys queued for the GetKey that
  // follows.
  EXPECT_FALSE(ui::TakeKeyIfWaiting(ui::kKeyEsc));
  EXPECT_EQ(ui::GetKey(), ui::kKeyDown);
  EXPECT_TRUE(ui::TakeKeyIfWaiting(ui::kKeyEsc));
  EXPECT_FALSE(ui::TakeKeyIfWaiting(ui::kKeyEsc));
  EXPECT_EQ(keys_.remaining(), 0u);
}

TEST(BooleanWord, WordsByKindAndLowestBit) {
  struct Case {
    int32_t value;
    int kind;
    std::string_view word;
  };
  // The kind picks a pair of words and the value's lowest bit picks one of them: 4 is even and
  // gives ABORT, -1 is odd and gives TRUE. Kinds 9 and -1 have no pair, so the text stays as it
  // was.
  const Case cases[] = {
      {2, 1, "NO"}, {3, 6, "CONTINUE"}, {1, 0, "ON"}, {0, 0, "OFF"}, {-1, 2, "TRUE"},
      {4, 5, "ABORT"}, {7, 7, "~R~ight"}, {8, 7, "~L~eft"}, {9, 9, "keep"}, {1, -1, "keep"},
  };
  for (const Case& c : cases) {
    std::string text = "keep";
    ui::BooleanWord(&text, c.value, c.kind);
    EXPECT_EQ(text, c.word) << c.value << " " << c.kind;
  }
}

std::vector<host::ToneEvent> Tones() {
  return std::vector<host::ToneEvent>(host::ToneRecord(), host::ToneRecord() + host::ToneRecordSize());
}

TEST_F(KeysTest, ErrorBeepAndDialogChirp) {
  ui::ErrorBeepSound();
  std::vector<host::ToneEvent> tones = Tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].frequency_hz, 150);
  EXPECT_EQ(tones[1].frequency_hz, 400);
  EXPECT_FALSE(tones[2].on);
  ASSERT_EQ(clock_.sleep_count(), 2);
  EXPECT_EQ(clock_.sleeps()[0], 100u);
  EXPECT_EQ(clock_.sleeps()[1], 100u);
  EXPECT_EQ(presenter_.bells(), 1);

  // Clearing the record drops the tones but not the clock's sleeps, so the count below still
  // stands at the beep's two.
  host::ClearToneRecord();
  ui::DialogChirp();
  tones = Tones();
  ASSERT_EQ(tones.size(), 151u);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(tones[i].frequency_hz, 1001 + i);
  EXPECT_FALSE(tones[150].on);
  EXPECT_EQ(clock_.sleep_count(), 2);  // no waits in the chirp
}

TEST_F(KeysTest, MessagePromptMovesLeftWaitsForAKeyAndRestoresTheScreen) {
  ui_test::FillScreen('.', 0x07);
  ui::SetCursorShape(0x0607);
  const std::vector<host::Cell> before(host::VideoBuffer(), host::VideoBuffer() + host::ScreenCellCount());
  keys_.Push(0x1E61);
  presenter_.Forget();
  const std::string text(70, 'm');
  // Seventy characters need a box of 74 columns, which from column 20 would end at 93. It moves
  // left to column 6 and ends at 79.
  EXPECT_EQ(ui::MessagePrompt(12, 20, 0x78, text), 'a');
  // The first picture is the one shown while waiting for the key.
  ASSERT_GE(presenter_.frames().size(), 1u);
  const host::Cell* shown = presenter_.frames()[0].data();
  EXPECT_EQ(host::CellCharacter(shown[11 * 80 + 5]), 0xDA);           // box at column 6
  EXPECT_EQ(shown[12 * 80 + 7], host::MakeCell('m', 0xF8));          // blinking text
  EXPECT_EQ(host::CellCharacter(shown[11 * 80 + 5 + 73]), 0xBF);      // 74 columns wide
  EXPECT_EQ(clock_.sleeps()[clock_.sleep_count() - 1], 250u);
  EXPECT_EQ(std::vector<host::Cell>(host::VideoBuffer(), host::VideoBuffer() + host::ScreenCellCount()), before);
  EXPECT_EQ(host::GetCursorShape(), 0x0607);
}

TEST_F(KeysTest, MessagePromptWithoutMemoryLeavesTheButton) {
  ui_test::FillScreen('.', 0x07);
  keys_.Push(host::kKeyEnter);
  host::ScopedHeapBudget budget(0);
  EXPECT_EQ(ui::MessagePrompt(12, 30, 0x78, "OK"), ui::kKeyEnter);
  EXPECT_EQ(host::CellAt(13, 32), host::MakeCell('O', 0xF8));
  EXPECT_EQ(host::CellAt(25, 2), host::MakeCell('O', 0x07));  // " Out Of Memory !! "
}

TEST_F(KeysTest, SpeakerPrinterAndWaits) {
  ui::SpeakerOn(18);
  EXPECT_EQ(host::ToneRecordSize(), 0u);
  ui::SpeakerOn(1000);
  ASSERT_EQ(host::ToneRecordSize(), 1u);
  EXPECT_EQ(ui::TimerDivisor(1000), 1193);
  ui::SpeakerOff();
  ui::WaitMilliseconds(0);
  EXPECT_EQ(clock_.sleep_count(), 0);
  ui::WaitMilliseconds(7);
  EXPECT_EQ(clock_.sleeps()[0], 7u);

  // Ports 1 to 3 map to 0 to 2. The 0 after port 2 shows that an unknown port selects the first
  // printer instead of keeping the last choice.
  const std::pair<uint8_t, int> ports[] = {{2, 1}, {0, 0}, {4, 0}, {1, 0}, {3, 2}};
  for (const auto& [port, index] : ports) {
    ui::SelectPrinter(port);
    EXPECT_EQ(ui::Printer().port(), index) << int(port);
  }
  ui::Printer().Write("A");
  EXPECT_EQ(ui::Printer().buffered(), 0u);
  // The result carries the character in its high byte and the status in its low byte. Taking it
  // clears it, hence the zero next.
  EXPECT_EQ(ui::Printer().TakeIoResult(), 'A' * 256 + host::PrinterStatus(ui::Printer().port()));
  EXPECT_EQ(ui::Printer().TakeIoResult(), 0);
}

}  // namespace
