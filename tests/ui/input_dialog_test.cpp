#include "ui/input_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/screen.h"
#include "host/sound.h"
#include "tests/ui/screen_text.h"
#include "ui/colours.h"
#include "ui/line_editor.h"
#include "ui/windows.h"

namespace {

using ui_test::RectMatches;

// What the screen showed each time the dialog waited for a key.
struct KeyWait {
  std::vector<host::Cell> cells;
  int cursor_row = 0;
  int cursor_column = 0;
  host::CursorLook cursor_look = host::CursorLook::Normal;
};
std::vector<KeyWait> g_waits;

// The standard key reader, with a look at the screen before every read.
ui::KeyCode WatchingKeyReader() noexcept {
  KeyWait wait;
  wait.cells.assign(host::VideoBuffer(), host::VideoBuffer() + host::ScreenCellCount());
  wait.cursor_row = host::CursorRow();
  wait.cursor_column = host::CursorColumn();
  wait.cursor_look = host::LookOfShape(host::GetCursorShape());
  g_waits.push_back(std::move(wait));
  return ui::StandardReadKey();
}

class InputDialogTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_waits.clear();
    ui::KeyReader() = &WatchingKeyReader;
    ui::ApplyScheme(ui::SchemeRowOf(ui::SchemeId::kLightGray));
  }
  void TearDown() override {
    ui::KeyReader() = &ui::StandardReadKey;
    UiTest::TearDown();
  }

  ui::KeyCode AskPath(std::string* text) {
    const ui::SchemeRow& scheme = ui::ColourScheme();
    return ui::InputDialog(text, " Update VORN ", " VORN Files Path : ", scheme[ui::kSlotBody],
                           scheme[ui::kSlotInputField], scheme[ui::kSlotStatusText], ui::kClassUpper, ui::kNoHistory);
  }
};

// LIGHTGRAY: window and prompt 78h, field 3Fh, title 7Eh; the sunken frame
// black on grey at the top and left, bright white at the bottom and right;
// the shadow 08h; the screen under it '.' in 07h.
const ui_test::Legend kLegend = {{'w', 0x78}, {'i', 0x3F}, {'t', 0x7E}, {'k', 0x70},
                                 {'L', 0x7F}, {'s', 0x08}, {'.', 0x07}};

TEST_F(InputDialogTest, ShowsFrameTitlePromptAndFieldAndPutsTheScreenBack) {
  ui_test::FillScreen('.', 0x07);
  const std::vector<host::Cell> before(host::VideoBuffer(), host::VideoBuffer() + host::ScreenCellCount());
  keys_.Push(host::kKeyEnd);
  keys_.Push(host::kKeyEnter);
  std::string path = "/home/vorn/";

  EXPECT_EQ(AskPath(&path), ui::kKeyEnter);
  EXPECT_EQ(path, "/home/vorn/");
  ASSERT_EQ(g_waits.size(), 2u);

  // Rows 13 to 17, columns 7 to 74: the window at 14,9 (3 x 65), the title
  // centred on its top border, the prompt two columns in, the field from
  // column 30 to the frame, and the attribute shadow two columns to the left
  // and one row below.
  EXPECT_TRUE(RectMatches(
      g_waits[0].cells.data(), 13, 7,
      {"....................................................................",
       "....................................................................",
       "..┌───────────────────────── Update VORN ─────────────────────────┐.",
       "..kkkkkkkkkkkkkkkkkkkkkkkkkktttttttttttttkkkkkkkkkkkkkkkkkkkkkkkkkL.",
       "..│  VORN Files Path : /home/vorn/                                │.",
       "sskwwwwwwwwwwwwwwwwwwwwiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiL.",
       "..└───────────────────────────────────────────────────────────────┘.",
       "sskLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL.",
       "....................................................................",
       "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.."},
      kLegend));

  // The cursor shows in the field while a key is awaited: at its first cell,
  // then after the text.
  EXPECT_EQ(g_waits[0].cursor_look, host::CursorLook::Normal);
  EXPECT_EQ(g_waits[0].cursor_row, 15);
  EXPECT_EQ(g_waits[0].cursor_column, 30);
  EXPECT_EQ(g_waits[1].cursor_column, 41);

  // Afterwards the cursor is hidden and the screen is as it was.
  EXPECT_EQ(host::LookOfShape(host::GetCursorShape()), host::CursorLook::Hidden);
  EXPECT_EQ(ui::WindowCount(), 0);
  EXPECT_EQ(std::vector<host::Cell>(host::VideoBuffer(), host::VideoBuffer() + host::ScreenCellCount()), before);
}

// The field runs from the end of the prompt to the frame (columns 30 to 72)
// and scrolls a path longer than that.
TEST_F(InputDialogTest, LongPathScrollsInTheField) {
  const std::string path(60, 'a');
  std::string text = "/" + path;
  keys_.Push(host::kKeyEnd);
  keys_.PushText("/b");
  keys_.Push(host::kKeyEsc);

  EXPECT_EQ(AskPath(&text), ui::kKeyEsc);
  EXPECT_EQ(text, "/" + path + "/B");  // Esc keeps the edit
  ASSERT_EQ(g_waits.size(), 4u);
  EXPECT_TRUE(RectMatches(g_waits[0].cells.data(), 15, 29,
                          {" /aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa│", "wiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiL"},
                          kLegend));
  EXPECT_TRUE(RectMatches(g_waits[3].cells.data(), 15, 29,
                          {" aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/B │", "wiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiL"},
                          kLegend));
  EXPECT_EQ(g_waits[3].cursor_column, 72);
}

// A refused character sounds 220 Hz for 200 ms after the opening chirp.
TEST_F(InputDialogTest, RefusedCharacterSoundsTheLowTone) {
  std::string text(255, 'A');
  keys_.Push(host::kKeyEnd);
  keys_.PushText("x");
  keys_.Push(host::kKeyEnter);
  host::ClearToneRecord();
  const uint64_t slept_before = clock_.total_slept_ms();

  EXPECT_EQ(AskPath(&text), ui::kKeyEnter);
  EXPECT_EQ(text, std::string(255, 'A'));
  bool low_tone = false;
  for (size_t i = 0; i < host::ToneRecordSize(); ++i) {
    if (host::ToneRecord()[i].on && host::ToneRecord()[i].frequency_hz == ui::kRefusalToneHz) low_tone = true;
  }
  EXPECT_TRUE(low_tone);
  EXPECT_EQ(host::ToneRecord()[0].frequency_hz, 1001);  // the chirp comes first
  EXPECT_GE(clock_.total_slept_ms() - slept_before, ui::kRefusalToneMs);
}

// With the window stack full the edit still runs, and the dialog does not
// close a window it did not open.
TEST_F(InputDialogTest, FullWindowStackLeavesOtherWindowsOpen) {
  for (int i = 0; i < ui::kMaxWindows; ++i) {
    ASSERT_TRUE(ui::OpenWindow(1, 1, 3, 10, 0x07, 0x07, ui::kFrameNone, ui::kNoShadow, ui::kEffectImmediate));
  }
  host::SetTextWindow(1, 1, 80, 25);
  std::string text = "/x/";
  keys_.PushText("/y\r");
  EXPECT_EQ(AskPath(&text), ui::kKeyEnter);
  EXPECT_EQ(text, "/Y");
  EXPECT_EQ(ui::WindowCount(), ui::kMaxWindows);
}

}  // namespace
