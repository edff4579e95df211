/*
 * Checks the text, colour, cursor and screen-saving routines against the video buffer and the
 * fakes. The saving tests share one pattern: draw, save, overwrite, restore, then compare, so a
 * restore that did nothing would show the overwritten cells. Heap budgets make an allocation fail
 * on purpose. The display tests change the presenter and call ReinitVideo before asking again, and
 * the last test needs no screen at all.
 */
#include "ui/screen_writer.h"

#include <gtest/gtest.h>

#include "tests/ui/screen_text.h"
#include "ui/colours.h"

namespace {

using ui_test::ScreenMatches;

class ScreenWriterTest : public ui_test::UiTest {};

const ui_test::Legend kLegend = {{'.', 0x07}, {'a', 0x1E}, {'b', 0x70}, {'t', 0x4F}};

TEST_F(ScreenWriterTest, WriteMarkedShowsMarkedPartsInFirstAttribute) {
  struct Case {
    std::string_view text;
    std::string_view glyphs;
    std::string_view keys;
  };
  // Each '~' switches between the two attributes and takes no cell. A double mark switches there
  // and back, so "ab~~cd" stays in one attribute, and an unpaired one holds to the end, as in
  // "odd~tail". The trailing dots check that nothing is written after the text.
  const Case cases[] = {
      {"VORN Path : ~C:\\VORN", "VORN Path : C:\\VORN..", "bbbbbbbbbbbbaaaaaaa.."},
      {"ab~cd~ef", "abcdef...............", "bbaabb..............."},
      {"ab~~cd", "abcd.................", "bbbb................."},
      {"ends~", "ends.................", "bbbb................."},
      {"odd~tail", "oddtail..............", "bbbaaaa.............."},
  };
  for (const Case& c : cases) {
    ui_test::FillScreen('.', 0x07);
    ui::WriteMarked(5, 10, 0x1E, 0x70, c.text);
    EXPECT_TRUE(ScreenMatches(5, 10, {c.glyphs, c.keys}, kLegend)) << c.text;
  }
}

TEST_F(ScreenWriterTest, AnimateTextUnfoldsFromBothEndsWithADelayPerStep) {
  ui_test::FillScreen('.', 0x07);
  presenter_.Forget();
  ui::AnimateText(3, 10, 0x4F, 30, "ABCDE");
  // Step n shows the first n/2 characters, rounded down, and the rest of its n from the end,
  // centred in the final width. Step 3 is A and DE, step 4 is AB and DE.
  const std::initializer_list<std::string_view> steps[] = {
      {"..E..", "..t.."}, {".AE..", ".tt.."}, {".ADE.", ".ttt."}, {"ABDE.", "tttt."}, {"ABCDE", "ttttt"},
  };
  ASSERT_EQ(presenter_.frames().size(), 5u);
  ASSERT_EQ(clock_.sleep_count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ui_test::RectMatches(presenter_.frames()[i].data(), 3, 10, steps[i], kLegend)) << "step " << i + 1;
    EXPECT_EQ(clock_.sleeps()[i], 30u);
  }
}

TEST_F(ScreenWriterTest, SetColourAndSwapColours) {
  struct Case {
    uint8_t colour, attribute, part, result;
  };
  // Part 0 replaces the foreground, part 1 the background, and part 2 changes nothing. The blink
  // bit survives a new background: 0xCE with colour 2 gives 0xAE. Black on black would be
  // unreadable, so 0x07 with foreground 0 stays 0x07.
  const Case cases[] = {
      {0, 0x78, 0, 0x70}, {0, 0x07, 0, 0x07}, {15, 0x78, 0, 0x7F}, {0, 0x00, 0, 0x07},
      {1, 0x4E, 1, 0x1E}, {2, 0xCE, 1, 0xAE}, {3, 0x9E, 0, 0x93}, {9, 0x4E, 2, 0x4E},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::SetColour(c.colour, c.attribute, c.part), c.result)
        << int(c.colour) << " " << int(c.attribute) << " " << int(c.part);
  }
  // The two hex digits change places and the top bit is dropped: 0x1E turns to 0xE1 and then 0x61,
  // and 0x8F to 0xF8 and then 0x78.
  EXPECT_EQ(ui::SwapColours(0x1E), 0x61);
  EXPECT_EQ(ui::SwapColours(0x70), 0x07);
  EXPECT_EQ(ui::SwapColours(0x8F), 0x78);
}

TEST_F(ScreenWriterTest, SaveScreenAndRestoreScreenPutBackCellsCursorAndAttribute) {
  ui_test::FillScreen('x', 0x1E);
  host::PlaceCursor(7, 9);
  host::SetTextAttribute(0x2F);
  ui::ScreenSaveSlot slot;
  ui::SaveScreen(&slot);
  ASSERT_NE(slot.buffer, nullptr);
  // Cells, cursor and attribute are all changed, so each check after the restore can fail on its
  // own.
  ui_test::FillScreen('-', 0x07);
  host::PlaceCursor(1, 1);
  host::SetTextAttribute(0x07);
  ui::RestoreScreen(&slot);
  // Restoring empties the slot, which is what makes the second restore below a call without
  // effect.
  EXPECT_EQ(slot.buffer, nullptr);
  // Looks at the last two cells of the screen, which a copy that ended too soon would miss.
  EXPECT_TRUE(ScreenMatches(25, 79, {"xx", "aa"}, {{'a', 0x1E}}));
  EXPECT_EQ(host::CursorRow(), 7);
  EXPECT_EQ(host::CursorColumn(), 9);
  EXPECT_EQ(host::TextAttribute(), 0x2F);
  ui_test::FillScreen('-', 0x07);
  ui::RestoreScreen(&slot);  // empty slot: nothing happens
  EXPECT_TRUE(ScreenMatches(1, 1, {"-", "."}, kLegend));
}

TEST_F(ScreenWriterTest, WholeScreenCopyOnFiftyRowsNeedsEightThousandBytes) {
  UseTallScreen();
  ASSERT_EQ(host::ScreenRows(), 50);
  EXPECT_EQ(ui::ScreenBytes(), 8000);
  ui_test::FillScreen('y', 0x07);
  ui::ScreenSaveSlot slot;
  {
    // One byte less than the 50 x 80 x 2 = 8000 needed, so the save must fail and leave the slot
    // empty.
    host::ScopedHeapBudget budget(7999);
    ui::SaveScreen(&slot);
    EXPECT_EQ(slot.buffer, nullptr);
  }
  {
    host::ScopedHeapBudget budget(8000);
    ui::SaveScreen(&slot);
    ASSERT_NE(slot.buffer, nullptr);
    ui_test::FillScreen('z', 0x07);
    ui::RestoreScreen(&slot);
  }
  EXPECT_TRUE(ScreenMatches(50, 80, {"y", "."}, kLegend));
}

TEST_F(ScreenWriterTest, NoMemoryShowsTheNoticeAndSkipsTheCopy) {
  ui_test::FillScreen('.', 0x07);
  host::SetTextAttribute(0x4F);
  host::ScopedHeapBudget budget(0);
  host::Cell* buffer = nullptr;
  ui::SaveRect(1, 1, 10, 3, true, &buffer);
  EXPECT_EQ(buffer, nullptr);
  // The notice is drawn at the start of the last row in the current text attribute, 0x4F, over its
  // 18 characters.
  EXPECT_TRUE(ScreenMatches(25, 1, {" Out Of Memory !! ..", "tttttttttttttttttt.."}, kLegend));
  ASSERT_GE(host::ToneRecordSize(), 2u);
  EXPECT_TRUE(host::ToneRecord()[0].on);
  EXPECT_EQ(host::ToneRecord()[0].frequency_hz, 220);
  EXPECT_FALSE(host::ToneRecord()[1].on);
  // The fake clock records the waits of 200 and 5000 ms without spending them.
  ASSERT_EQ(clock_.sleep_count(), 2);
  EXPECT_EQ(clock_.sleeps()[0], 200u);
  EXPECT_EQ(clock_.sleeps()[1], 5000u);
  ui_test::FillScreen('-', 0x07);
  ui::RestoreRect(1, 1, 10, 3, true, &buffer);  // nothing to restore
  EXPECT_TRUE(ScreenMatches(1, 1, {"-", "."}, kLegend));
}

TEST_F(ScreenWriterTest, RectanglesRoundTripAndSkipCellsOffTheScreen) {
  ui_test::FillScreen('.', 0x07);
  ui::WriteAt("abc", 24, 78, 0x1E);
  ui::WriteAt("def", 25, 78, 0x1E);
  host::Cell* buffer = nullptr;
  // The rectangle is given as left, top, right, bottom, with the column first, while WriteAt takes
  // the row first.
  ui::SaveRect(78, 24, 82, 26, true, &buffer);  // 5 x 3, partly off the screen
  ASSERT_NE(buffer, nullptr);
  // Cells off the screen still count: 5 columns x 3 rows x 2 bytes = 30.
  EXPECT_EQ(ui::RectBytes(78, 24, 82, 26), 30);
  EXPECT_EQ(host::CellCharacter(buffer[0]), 'a');
  // Each saved row keeps its full width of 5, so the second row starts at index 5 although the
  // screen ends after its third cell.
  EXPECT_EQ(host::CellCharacter(buffer[5]), 'd');
  ui_test::FillScreen('-', 0x07);
  ui::RestoreRect(78, 24, 82, 26, true, &buffer);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_TRUE(ScreenMatches(24, 77, {"-abc", ".aaa", "-def", ".aaa"}, kLegend));
  // Nothing spilled onto the start of the next rows.
  EXPECT_TRUE(ScreenMatches(25, 1, {"--", ".."}, kLegend));
}

TEST_F(ScreenWriterTest, RowsAreSavedAndRestoredWhole) {
  ui_test::FillScreen('.', 0x07);
  ui::WriteAt("row", 4, 78, 0x1E);
  ui::Cell row[ui::kRowCells];
  // The row goes into the caller's own array, so there is no buffer to release and the same copy
  // could be restored again.
  ui::SaveRow(4, row);
  ui_test::FillScreen('-', 0x07);
  ui::RestoreRow(4, row);
  // The next row is included to show that the restore stops at the end of row 4.
  EXPECT_TRUE(ScreenMatches(4, 77, {".row", ".aaa", "----", "...."}, kLegend));
}

TEST_F(ScreenWriterTest, CursorShapeOnAMonochromeDisplay) {
  presenter_.SetMonochrome(true);
  host::ReinitVideo();
  ui::SetCursorShape(0x0607);
  EXPECT_EQ(ui::GetCursorShape(), 0x0C0D);
  // Returns the shape from before the cursor was hidden, so that a caller can set it again.
  EXPECT_EQ(ui::SaveAndHideCursor(), 0x0C0D);
  EXPECT_EQ(host::LookOfShape(host::GetCursorShape()), host::CursorLook::Hidden);
  presenter_.SetMonochrome(false);
  host::ReinitVideo();
  ui::SetCursorShape(0x0607);
  EXPECT_EQ(ui::GetCursorShape(), 0x0607);
}

TEST_F(ScreenWriterTest, SchemeFollowsTheDisplay) {
  ui::ApplyScheme(ui::SchemeRowOf(ui::SchemeId::kBlue));
  EXPECT_EQ(ui::ColourScheme(), ui::SchemeRowOf(ui::SchemeId::kBlue));
  EXPECT_EQ(ui::DisplayType(), ui::kDisplayVgaColour);
  presenter_.SetMonochrome(true);
  host::ReinitVideo();
  EXPECT_EQ(ui::DisplayType(), ui::kDisplayVgaMono);
  // The same scheme is applied again after the display changed, and now gives monochrome values:
  // 112 is 0x70, black on light gray.
  ui::ApplyScheme(ui::SchemeRowOf(ui::SchemeId::kBlue));
  EXPECT_EQ(ui::ColourScheme()[0], 112);
  EXPECT_EQ(ui::ColourScheme()[5], 15);
  ui::ApplyScheme(ui::SchemeRowOf(ui::SchemeId::kLightGray));
}

TEST(ClassifyDisplay, CombinationCodesEgaAndEquipmentWord) {
  struct Case {
    ui::VideoBiosAnswers answers;
    uint8_t code;
  };
  // When the first answer is true, the code after it decides, and the numbering is not kept: 4
  // stays 4, but 5 gives 3 and 7 gives 5. Codes 10 and 12 both give 8. When it is false, the next
  // two flags choose between 3 and 4, and if the first of these is false too, the last number
  // decides.
  const Case cases[] = {
      {{true, 0}, 0},          {{true, 1}, 1},  {{true, 2}, 2},  {{true, 4}, 4},  {{true, 5}, 3},
      {{true, 7}, 5},          {{true, 8}, 6},  {{true, 10}, 8}, {{true, 11}, 7}, {{true, 12}, 8},
      {{false, 0, true, true}, 3}, {{false, 0, true, false}, 4}, {{false, 0, false, false, 3}, 1},
      {{false, 0, false, false, 2}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::ClassifyDisplay(c.answers), c.code) << int(c.answers.active_display);
}

}  // namespace
