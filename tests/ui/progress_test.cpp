/*
 * Checks progress bars, the status box and three styles of button by reading the cells they draw.
 * Each test first fills the screen with a known character and attribute, so cells a drawing call
 * should leave alone can be told from those it wrote. Pictures compare glyphs and attributes
 * together. The recorded frames and the fake clock show the steps in between, which the final
 * video buffer no longer holds.
 */
#include "ui/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/screen_text.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace {

using ui_test::ScreenMatches;

class ProgressTest : public ui_test::UiTest {};

// Counts the cells from first to last, both included, in which character and attribute match. Rows
// and columns start at 1.
int CountCharacter(int row, int first, int last, uint8_t character, uint8_t attribute) {
  int n = 0;
  for (int c = first; c <= last; ++c) n += host::CellAt(row, c) == host::MakeCell(character, attribute);
  return n;
}

TEST_F(ProgressTest, BarShowsTheRoundedShareOfTheMaximum) {
  struct Case {
    int32_t value, maximum, percentage, filled;
  };
  // The percentage is rounded and then kept within 1 to 100: 3 of 8 is 37.5 and becomes 38, while
  // 0 and -3 give 1 without a filled cell. A maximum of 0 counts as complete and fills all 64.
  const Case cases[] = {
      {0, 106, 1, 0}, {1, 106, 1, 0}, {53, 106, 50, 32}, {106, 106, 100, 64}, {200, 106, 100, 64},
      {5, 0, 100, 64}, {-3, 106, 1, 0}, {3, 8, 38, 24},  // 37.5 rounds away from zero
  };
  for (const Case& c : cases) {
    ui_test::FillScreen('.', 0x07);
    int32_t state = -1;
    ui::DrawProgressBar(17, 7, 64, 0x70, c.value, c.maximum, &state);
    EXPECT_EQ(state, c.percentage) << c.value << "/" << c.maximum;
    EXPECT_EQ(CountCharacter(17, 7, 70, ui::kBarCharacter, 0x70), c.filled) << c.value << "/" << c.maximum;
    // With the filled count above, this accounts for all 64 cells, so no cell of the bar may hold
    // anything else.
    EXPECT_EQ(CountCharacter(17, 7, 70, 0xDB, 0x7F), 64 - c.filled) << c.value << "/" << c.maximum;
    // Column 71 is the first one after a bar that covers 7 to 70, and must keep the background.
    EXPECT_EQ(host::CellAt(17, 71), host::MakeCell('.', 0x07));
  }
}

TEST_F(ProgressTest, ScaleIsDrawnOnlyForTheFirstValues) {
  ui_test::FillScreen('.', 0x07);
  int32_t state = 0;
  ui::DrawProgressBar(17, 7, 64, 0x70, 0, 106, &state);
  // The parts add up to the width: 2 + 29 + 3 + 26 + 4 = 64.
  const std::string scale = "0%" + std::string(29, '.') + "50%" + std::string(26, '.') + "100%";
  ASSERT_EQ(ui::ProgressScale(64), scale);
  for (int c = 0; c < 64; ++c) {
    ASSERT_EQ(host::CellAt(18, 7 + c), host::MakeCell(static_cast<uint8_t>(scale[c]), 0x70)) << c;
  }
  ui_test::FillScreen('-', 0x07);
  // Value 2 redraws the bar but must leave the row beneath it alone, so the dashes there survive.
  ui::DrawProgressBar(17, 7, 64, 0x70, 2, 106, &state);
  EXPECT_TRUE(ScreenMatches(18, 7, {"----", "...."}, {{'.', 0x07}}));
  // Narrow scales let the labels overlap. At width 10 the "50%" covers the 1 of "100%", giving
  // "50%00%", and at width 4 the last label is cut to "10".
  EXPECT_EQ(ui::ProgressScale(6), "0%50%%");
  EXPECT_EQ(ui::ProgressScale(10), "0%..50%00%");
  EXPECT_EQ(ui::ProgressScale(4), "0%10");
  EXPECT_EQ(ui::ProgressScale(0), "");
}

TEST_F(ProgressTest, StatusBoxIsCentredAndItsTextBlinks) {
  ui_test::FillScreen('.', 0x07);
  presenter_.Forget();
  const std::string text = ".. Finding VORN path ";
  ASSERT_EQ(text.size(), 21u);
  // The width of 25 is the 21 characters plus four columns for the frame and a blank on each side.
  // The text's 0x7E shows as 0xFE because the blink bit, 0x80, is added.
  ui::ShowStatusBox(0x78, 0x78, 0x7E, text);
  const ui::WindowRecord& w = ui::TopWindow();
  EXPECT_EQ(w.top, 10);
  EXPECT_EQ(w.left, 30);
  EXPECT_EQ(w.height, 3);
  EXPECT_EQ(w.width, 25);
  const ui_test::Legend legend = {{'.', 0x07}, {'k', 0x70}, {'L', 0x7F}, {'f', 0x78}, {'t', 0xFE}, {'s', 0x08}};
  EXPECT_TRUE(ScreenMatches(10, 29,
                            {".┌───────────────────────┐..", ".kkkkkkkkkkkkkkkkkkkkkkkkL..",
                             ".│ .. Finding VORN path  │..", ".kftttttttttttttttttttttfLss",
                             ".└───────────────────────┘..", ".kLLLLLLLLLLLLLLLLLLLLLLLLss",
                             "............................", "...sssssssssssssssssssssssss"},
                            legend));
  // The explosion's frames, then one unfolding step per character.
  EXPECT_EQ(clock_.sleep_count(), static_cast<int>(presenter_.frames().size()));
  EXPECT_EQ(clock_.sleeps()[clock_.sleep_count() - 1], 10u);
  // Closing must bring back what the box covered, which the cells inside its frame show.
  ui::CloseWindowNow();
  EXPECT_TRUE(ScreenMatches(11, 31, {"....", "...."}, legend));
}

TEST_F(ProgressTest, FlatButtonHasAHalfBlockShadowInTheBackgroundColour) {
  ui_test::FillScreen(' ', 0x1F);
  ui::ButtonRecord b;
  ui::MakeButton(&b, 5, 10, 0x4E, 0x70, ui::kButtonFlat, " ~F1-~Help ", 0, true);
  // The two '~' marks take no cell, so 11 characters give a visible length of 9.
  EXPECT_EQ(b.visible_length, 9);
  // With the left shadow side, the shadow stands in column 9, before the button, and not after its
  // last cell.
  ui::MakeButton(&b, 8, 10, 0x4E, 0x70, ui::kButtonFlat, "~X~", ui::kShadowSideLeft, true);
  const ui_test::Legend legend = {{'.', 0x1F}, {'h', 0x4E}, {'n', 0x70}, {'s', 0x01}};
  EXPECT_TRUE(ScreenMatches(5, 9,
                            {"  F1-Help ▀ ", ".nhhhnnnnns.",  //
                             "  ▄▄▄▄▄▄▄▄▄ ", "..sssssssss.",  //
                             "            ", "............",  //
                             "▀X          ", "sh..........",  //
                             "▄           ", "s..........."},
                            legend));
}

TEST_F(ProgressTest, PressedButtonLeavesTheScreenAsDrawn) {
  ui_test::FillScreen('.', 0x07);
  ui::ButtonRecord b;
  ui::MakeButton(&b, 6, 20, 0xF8, 0x78, ui::kButtonBoxed, "Press ~a~ key", 8, true);
  const ui_test::Legend legend = {{'.', 0x07}, {'k', 0x70}, {'L', 0x7F}, {'f', 0x78}, {'b', 0xF8}};
  const std::initializer_list<std::string_view> drawn = {
      "┌─────────────┐.", "LLLLLLLLLLLLLLk.",  //
      "│ Press a key │.", "Lfbbbbbbfbbbbfk.",  //
      "└─────────────┘.", "Lkkkkkkkkkkkkkk."};
  EXPECT_TRUE(ScreenMatches(6, 20, drawn, legend));
  std::vector<host::Cell> before(host::VideoBuffer(), host::VideoBuffer() + host::ScreenCellCount());
  // Drops earlier frames, so the single frame found below is the pressed look.
  presenter_.Forget();
  ui::PressButton(b);
  ASSERT_EQ(presenter_.frames().size(), 1u);
  EXPECT_EQ(clock_.sleeps()[0], ui::kButtonDelayMs);
  // Pressing swaps the light and dark edges and leaves the text as it was. The buffer is compared
  // afterwards, since the button must be back up when the call returns.
  EXPECT_TRUE(ui_test::RectMatches(presenter_.frames()[0].data(), 6, 20,
                                   {"┌─────────────┐.", "kkkkkkkkkkkkkkL.",  //
                                    "│ Press a key │.", "kfbbbbbbfbbbbfL.",  //
                                    "└─────────────┘.", "kLLLLLLLLLLLLLL."},
                                   legend));
  EXPECT_EQ(std::vector<host::Cell>(host::VideoBuffer(), host::VideoBuffer() + host::ScreenCellCount()), before);
}

TEST_F(ProgressTest, FlexButtonSwitchesAttributesWithControlCharacters) {
  ui_test::FillScreen(' ', 0x07);
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // would swallow the F. The control characters take no cell: \x01 switches to 0x7E for the F, and
  // \x03 returns to 0x70.
  ui::DrawFlexButton(3, 5, 0x70, 0x4F, 0x7E, "\x01" "F\x03" "ile");
  const ui_test::Legend legend = {{'.', 0x07}, {'n', 0x70}, {'h', 0x7E}, {'s', 0x04}};
  EXPECT_TRUE(ScreenMatches(3, 5, {"File▀", "hnnns",  //
                                   " ▄▄▄▄", ".ssss"},
                            legend));
}

}  // namespace
