/*
 * Opens, draws and closes text-mode windows on the fixture's screen, then compares screen cells,
 * window records and text bounds with worked-out values. Rows and columns count from 1.
 * ScreenMatches and RectMatches take strings in pairs: the characters of a row, then one legend
 * letter per cell for its attribute. Cases that inspect animation frames call Forget first, so
 * that frames recorded earlier don't shift the indexes. Restoring is checked by reading back what
 * was painted before the window opened.
 */
#include "ui/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/screen_text.h"
#include "ui/screen_writer.h"

namespace {

using ui_test::RectMatches;
using ui_test::ScreenMatches;

// The presenter_ and clock_ members used below are inherited from the base fixture.
class WindowsTest : public ui_test::UiTest {};

// Dialog window in the LIGHTGRAY body colour: frames in black on grey, lit
// edges in white on grey.
const ui_test::Legend kDialogLegend = {{'f', 0x78}, {'k', 0x70}, {'L', 0x7F}};

// The outer frame fills the screen and the inner frame sits one row and two columns inside it. The
// record describes the inner one: 25 - 2 = 23 rows and 80 - 4 = 76 columns, starting at row 2,
// column 3.
TEST_F(WindowsTest, MainDialogWindowCoversTheScreenOnTwentyFiveRows) {
  ASSERT_TRUE(ui::OpenDialogWindow(1, 1, 25, 80, 25, 0x78, ui::kNoShadow, ui::kEffectExplode));
  const ui::WindowRecord& w = ui::TopWindow();
  EXPECT_EQ(ui::WindowCount(), 1);
  EXPECT_EQ(w.top, 2);
  EXPECT_EQ(w.left, 3);
  EXPECT_EQ(w.height, 23);
  EXPECT_EQ(w.width, 76);
  EXPECT_EQ(w.outer_height, 25);
  // Text stays inside the inner frame: rows 2 + 1 to 2 + 23 - 2, columns 3 + 1 to 3 + 76 - 2.
  const host::TextWindow text = host::CurrentTextWindow();
  EXPECT_EQ(text.top, 3);
  EXPECT_EQ(text.bottom, 23);
  EXPECT_EQ(text.left, 4);
  EXPECT_EQ(text.right, 77);
  // The save area must follow the outer frame, not the smaller box in the record, or closing would
  // leave the outer frame on the screen.
  const ui::SaveArea area = ui::WindowSaveArea(w);
  EXPECT_EQ(area.first_row, 1);
  EXPECT_EQ(area.rows, 25);
  EXPECT_EQ(area.first_column, 1);
  EXPECT_EQ(area.columns, 80);
  // The outer frame is lit at the top left and the inner one is black there, which makes the outer
  // look raised and the inner sunken. The lower right corner, checked next, has the two swapped.
  EXPECT_TRUE(ScreenMatches(1, 1,
                            {"┌────", "LLLLL",  //
                             "│ ┌──", "Lfkkk",  //
                             "│ │  ", "Lfkff"},
                            kDialogLegend));
  EXPECT_TRUE(ScreenMatches(23, 76,
                            {"  │ │", "ffLfk",  //
                             "──┘ │", "LLLfk",  //
                             "────┘", "kkkkk"},
                            kDialogLegend));
  // The corner cell takes the lit colour of the left edge; the black bottom edge starts at column
  // 2.
  EXPECT_TRUE(ScreenMatches(25, 1, {"└─", "Lk"}, kDialogLegend));
}

TEST_F(WindowsTest, MainDialogWindowOnFiftyRows) {
  UseTallScreen();
  ASSERT_TRUE(ui::OpenDialogWindow(1, 1, 50, 80, 50, 0x78, ui::kNoShadow, ui::kEffectImmediate));
  EXPECT_EQ(ui::TopWindow().height, 48);
  EXPECT_EQ(ui::TopWindow().outer_height, 50);
  EXPECT_EQ(host::CurrentTextWindow().bottom, 48);
  EXPECT_TRUE(ScreenMatches(48, 76,
                            {"  │ │", "ffLfk",  //
                             "──┘ │", "LLLfk",  //
                             "────┘", "kkkkk"},
                            kDialogLegend));
}

// Attributes on a blue body: k is the black edge, L the white one, e a plain yellow frame and s
// the dark grey of a shadow.
const ui_test::Legend kBoxLegend = {{'.', 0x07}, {'s', 0x08}, {'f', 0x17}, {'k', 0x10}, {'L', 0x1F}, {'e', 0x1E}};

TEST_F(WindowsTest, FramedWindowWithShadowRestoresWhatItCovered) {
  ui_test::FillScreen('.', 0x07);
  // The box covers rows 3 to 6 and columns 4 to 9. The picture starts one row above and one column
  // to the left, so cells that must stay untouched are compared too. The shadow lies on columns 10
  // and 11 of rows 4 to 6 and on columns 6 to 11 of row 7; it changes the attribute and keeps the
  // dots.
  ASSERT_TRUE(ui::OpenFramedWindow(3, 4, 4, 6, 0x17, 0x1E, 1, ui::kShadowRight, ui::kEffectImmediate,
                                   ui::kEdgeSunken));
  EXPECT_EQ(ui::TopWindow().frame_style, ui::kFrameSingle);  // style 1 becomes 3
  EXPECT_TRUE(ScreenMatches(2, 3,
                            {"..........", "..........",  //
                             ".┌────┐...", ".kkkkkL...",  //
                             ".│    │...", ".kffffLss.",  //
                             ".│    │...", ".kffffLss.",  //
                             ".└────┘...", ".kLLLLLss.",  //
                             "..........", "...ssssss.",  //
                             "..........", ".........."},
                            kBoxLegend));
  const host::TextWindow text = host::CurrentTextWindow();
  EXPECT_EQ(text.left, 5);
  EXPECT_EQ(text.top, 4);
  EXPECT_EQ(text.right, 8);
  EXPECT_EQ(text.bottom, 5);
  ui::CloseWindow();
  EXPECT_EQ(ui::WindowCount(), 0);
  EXPECT_TRUE(ScreenMatches(2, 3,
                            {"..........", "..........", "..........", "..........", "..........", "..........",
                             "..........", "..........", "..........", "..........", "..........", "..........",
                             "..........", ".........."},
                            kBoxLegend));
}

TEST_F(WindowsTest, SaveAreaTakesInTheShadow) {
  struct Case {
    int top, left, height, width;
    uint8_t shadow;
    ui::SaveArea area;
  };
  // A shadow adds one row and two columns, so 5 by 68 becomes 6 by 70. A left shadow also moves
  // the first column back by two, 9 to 7. From column 2 that would give 0, so the area starts at
  // column 1 and still has 67 columns.
  const Case cases[] = {
      {15, 5, 5, 68, ui::kShadowRight, {15, 6, 5, 70}},
      {14, 9, 3, 65, ui::kShadowLeft, {14, 4, 7, 67}},
      {14, 2, 3, 65, ui::kShadowLeft, {14, 4, 1, 67}},
      {10, 30, 3, 25, ui::kNoShadow, {10, 3, 30, 25}},
  };
  for (const Case& c : cases) {
    ui_test::FillScreen('.', 0x07);
    // The marker goes in the area's first cell, so it must turn up at index 0 of the saved cells.
    // With a left shadow it lies beside the box, not under it.
    ui::WriteAt("@", c.top, c.area.first_column, 0x1E);
    ASSERT_TRUE(ui::OpenFramedWindow(c.top, c.left, c.height, c.width, 0x17, 0x17, 3, c.shadow,
                                     ui::kEffectImmediate, ui::kEdgeSunken));
    const ui::SaveArea area = ui::WindowSaveArea(ui::TopWindow());
    EXPECT_EQ(area.first_row, c.area.first_row);
    EXPECT_EQ(area.rows, c.area.rows);
    EXPECT_EQ(area.first_column, c.area.first_column);
    EXPECT_EQ(area.columns, c.area.columns);
    ASSERT_NE(ui::SavedArea(1), nullptr);
    EXPECT_EQ(ui::SavedArea(1)[0], host::MakeCell('@', 0x1E));
    ui::CloseWindow();
    EXPECT_EQ(host::CellAt(c.top, c.area.first_column), host::MakeCell('@', 0x1E));
    // This cell is diagonally below the lower right corner. A right shadow darkens it, so it shows
    // that closing restores the shadow as well as the box.
    EXPECT_EQ(host::CellAt(c.top + c.height, c.left + c.width), host::MakeCell('.', 0x07));
  }
}

// Frames of a 6 x 10 box at row 2, column 3 growing from its middle.
const std::initializer_list<std::string_view> kSmallFrame = {
    "..........", "..........",  //
    "..........", "..........",  //
    "...┌──┐...", "...eeee...",  //
    "...└──┘...", "...eeee...",  //
    "..........", "..........",  //
    "..........", ".........."};
// Each side moves out one row and two columns a frame: 2 by 4 becomes 4 by 8.
const std::initializer_list<std::string_view> kMiddleFrame = {
    "..........", "..........",  //
    ".┌──────┐.", ".eeeeeeee.",  //
    ".│      │.", ".effffffe.",  //
    ".│      │.", ".effffffe.",  //
    ".└──────┘.", ".eeeeeeee.",  //
    "..........", ".........."};
// Only one column is left on each side, so the last step is cut short to end exactly on the full
// box.
const std::initializer_list<std::string_view> kFullFrame = {
    "┌────────┐", "eeeeeeeeee",  //
    "│        │", "effffffffe",  //
    "│        │", "effffffffe",  //
    "│        │", "effffffffe",  //
    "│        │", "effffffffe",  //
    "└────────┘", "eeeeeeeeee"};
// Shrinking steps in from the full box, 10 columns to 6, so its middle picture is narrower than
// the 8 columns seen when growing.
const std::initializer_list<std::string_view> kShrunkFrame = {
    "..........", "..........",  //
    "..┌────┐..", "..eeeeee..",  //
    "..│    │..", "..effffe..",  //
    "..│    │..", "..effffe..",  //
    "..└────┘..", "..eeeeee..",  //
    "..........", ".........."};

TEST_F(WindowsTest, ExplodeAndImplodeDrawEveryFrameWithTheirDelay) {
  ui_test::FillScreen('.', 0x07);
  presenter_.Forget();
  ASSERT_TRUE(ui::OpenWindow(2, 3, 6, 10, 0x17, 0x1E, 2, 0, ui::kEffectExplode));
  // The count is asserted, not just expected, because the lines after it index into the frames.
  ASSERT_EQ(presenter_.frames().size(), 3u);
  EXPECT_TRUE(RectMatches(presenter_.frames()[0].data(), 2, 3, kSmallFrame, kBoxLegend));
  EXPECT_TRUE(RectMatches(presenter_.frames()[1].data(), 2, 3, kMiddleFrame, kBoxLegend));
  EXPECT_TRUE(RectMatches(presenter_.frames()[2].data(), 2, 3, kFullFrame, kBoxLegend));
  presenter_.Forget();
  ui::CloseWindow();
  ASSERT_EQ(presenter_.frames().size(), 2u);
  EXPECT_TRUE(RectMatches(presenter_.frames()[0].data(), 2, 3, kShrunkFrame, kBoxLegend));
  EXPECT_TRUE(RectMatches(presenter_.frames()[1].data(), 2, 3, kSmallFrame, kBoxLegend));
  // The implosion ends with the covered cells put back; the box's first and last rows stand for
  // the whole.
  EXPECT_TRUE(ScreenMatches(2, 3, {"..........", ".........."}, kBoxLegend));
  EXPECT_TRUE(ScreenMatches(7, 3, {"..........", ".........."}, kBoxLegend));
  // Three frames on opening and two on closing, with one delay each.
  ASSERT_EQ(clock_.sleep_count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(clock_.sleeps()[i], ui::kExplodeDelayMs);
}

// The box spans columns 9 to 73, so its middle is column 41. The recorded cells are indexed from
// 0, 80 to a row: row 14, column 37 is first[13 * 80 + 36].
TEST_F(WindowsTest, WideShallowBoxExplodesWithStepFourAtFullHeight) {
  presenter_.Forget();
  ui::ExplodeBox(14, 9, 3, 65, 0x17, 0x1E, 3);
  ASSERT_FALSE(presenter_.frames().empty());
  // First frame: rows 14..16, columns 41-4 .. 41+4.
  const std::vector<host::Cell>& first = presenter_.frames()[0];
  // Code page 437 values: 0xDA is the upper left corner, 0xC0 the lower left and 0xBF the upper
  // right.
  EXPECT_EQ(host::CellCharacter(first[13 * 80 + 36]), 0xDA);
  EXPECT_EQ(host::CellCharacter(first[15 * 80 + 36]), 0xC0);
  EXPECT_EQ(host::CellCharacter(first[13 * 80 + 44]), 0xBF);
  EXPECT_EQ(presenter_.frames().size(), 8u);  // 32 columns each side at 4 a frame
}

TEST_F(WindowsTest, ThirtyFirstOpenWritesTheLimitMessageAndPushesNothing) {
  for (int i = 0; i < ui::kMaxWindows; ++i) {
    ASSERT_TRUE(ui::OpenWindow(2, 2, 5, 40, 0x17, 0x17, 0, 0, ui::kEffectImmediate));
  }
  ASSERT_EQ(ui::WindowCount(), 30);
  // Both ways of opening a window must refuse at the limit.
  EXPECT_FALSE(ui::OpenWindow(10, 10, 5, 20, 0x4F, 0x4F, 2, ui::kShadowRight, ui::kEffectImmediate));
  EXPECT_FALSE(ui::OpenFramedWindow(10, 10, 5, 20, 0x4F, 0x4F, 2, ui::kShadowRight, ui::kEffectImmediate,
                                    ui::kEdgeRaised));
  EXPECT_EQ(ui::WindowCount(), 30);
  // Two refusals ring four times in all.
  EXPECT_EQ(presenter_.bells(), 4);
  // The messages appear in the top window, one per line, in attribute 0x07. The message has 17
  // characters; the 18th cell keeps the body colour.
  EXPECT_TRUE(ScreenMatches(2, 2, {"Too Many Windows! ", ".................f",  //
                                   "Too Many Windows! ", ".................f"},
                            {{'.', 0x07}, {'f', 0x17}}));
  EXPECT_EQ(host::CellAttribute(host::CellAt(10, 10)), 0x07);  // nothing drawn there
  EXPECT_EQ(ui::TopWindow().frame_style, 0);
  // Closing once gives 29, so neither refused call left a record behind.
  ui::CloseWindow();
  EXPECT_EQ(ui::WindowCount(), 29);
}

// With no window open, TopWindow still returns a record for the full 25 by 80 screen, and neither
// way of closing may remove it.
TEST_F(WindowsTest, ClosingWithNoWindowOpenKeepsTheWholeScreen) {
  ui::CloseWindow();
  ui::CloseWindowNow();
  EXPECT_EQ(ui::WindowCount(), 0);
  EXPECT_EQ(ui::TopWindow().height, 25);
  EXPECT_EQ(ui::TopWindow().width, 80);
}

TEST_F(WindowsTest, CloseWindowNowSkipsTheImplosion) {
  ASSERT_TRUE(ui::OpenWindow(2, 3, 6, 10, 0x17, 0x1E, 2, 0, ui::kEffectExplode));
  // Taken after opening, because the explosion has already slept.
  const int sleeps = clock_.sleep_count();
  ui::CloseWindowNow();
  EXPECT_EQ(clock_.sleep_count(), sleeps);
  EXPECT_EQ(ui::WindowCount(), 0);
}

TEST_F(WindowsTest, TitlesByPlaceAlignmentAndShift) {
  ui_test::FillScreen('.', 0x07);
  // The window covers rows 5 to 10 and columns 10 to 29.
  ASSERT_TRUE(ui::OpenWindow(5, 10, 6, 20, 0x17, 0x17, 2, 0, ui::kEffectImmediate));
  ui::WindowTitle(4, ui::kAlignLeft, 0x1E, "L");
  ui::WindowTitle(4, ui::kAlignRight, 0x1E, "R");
  ui::WindowTitle(ui::kTitleBottom, ui::kAlignCentre, 0x1E, "mid");
  // The 4 names a place, not a screen row: unshifted titles with it land on the top edge, row 5.
  // The shift of 1 lifts this one to row 4.
  ui::WindowTitleShifted(4, ui::kAlignCentre, 1, 0x1E, "up");
  const ui_test::Legend legend = {{'.', 0x07}, {'e', 0x17}, {'t', 0x1E}};
  EXPECT_TRUE(ScreenMatches(4, 10,
                            {".........up.........", ".........tt.........",  //
                             "┌─L─────────────R──┐", "eeteeeeeeeeeeeeeteee"},
                            legend));
  // Of the 17 cells left over by "mid", 9 go to the left and 8 to the right.
  EXPECT_TRUE(ScreenMatches(10, 10, {"└────────mid───────┘", "eeeeeeeeettteeeeeeee"}, legend));
}

}  // namespace
