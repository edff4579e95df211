// The video buffer and the screen kit's operations, read back from the grid.
#include "host/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"
#include "host/terminal_internal.h"

namespace host {
namespace {

// The video buffer, cursor, window and attribute are global, so each test starts and ends with
// ResetVideo. The presenter draws nothing and only records what it is given. It is a member of the
// fixture and therefore has to be detached before it is destroyed.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPresenter(&presenter_);
    ResetVideo();
  }
  void TearDown() override {
    SetPresenter(nullptr);
    ResetVideo();
  }

  // The characters of `length` cells from (row, column).
  static std::string Text(int row, int column, int length) {
    std::string text;
    // The cast keeps control characters as plain bytes, so cells that hold a carriage return or a
    // bell can be compared too.
    for (int i = 0; i < length; ++i) text += static_cast<char>(CellCharacter(CellAt(row, column + i)));
    return text;
  }
  static uint8_t Attr(int row, int column) { return CellAttribute(CellAt(row, column)); }

  NullPresenter presenter_;
};

TEST_F(ScreenTest, StartsBlankInTheNeutralAttribute) {
  EXPECT_EQ(ScreenRows(), 25);
  EXPECT_EQ(ScreenCellCount(), 25 * 80);
  EXPECT_EQ(CellAt(1, 1), MakeCell(' ', 7));
  EXPECT_EQ(CellAt(25, 80), MakeCell(' ', 7));
  // Rows and columns count from 1. A position off the screen reads as 0, which no blank cell
  // equals.
  EXPECT_EQ(CellAt(26, 1), 0);
  // Cell (r, c) is cell (r - 1) * 80 + (c - 1) of the buffer.
  WriteDirect("Q", 3, 5, 0x1F);
  // Row 3, column 5 is index 2 * 80 + 4 = 164.
  EXPECT_EQ(VideoBuffer()[2 * 80 + 4], MakeCell('Q', 0x1F));
}

TEST_F(ScreenTest, DirectWriteIsLinearAndInterpretsNothing) {
  // The carriage return, line feed, 1 and 7 each fill a cell like any letter, and the cursor stays
  // where it was. ConsoleWrite and WriteFlexible treat such bytes differently.
  WriteDirect(std::string("A\r\n\x01\x07Z", 6), 1, 1, 0x4E);
  EXPECT_EQ(Text(1, 1, 6), std::string("A\r\n\x01\x07Z", 6));
  EXPECT_EQ(Attr(1, 6), 0x4E);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);

  // Past the last column the text goes on at column 1 of the next row.
  WriteDirect("wxyz", 2, 79, 0x07);
  EXPECT_EQ(Text(2, 79, 2), "wx");
  EXPECT_EQ(Text(3, 1, 2), "yz");
}

TEST_F(ScreenTest, WritesStopAtTheLastCellOfTheScreen) {
  // Three cells are left from column 78, so D and E are dropped. Of the ten attributes below, two
  // fit.
  WriteDirect("ABCDE", 25, 78, 0x70);
  ChangeAttribute(10, 25, 79, 0x1E);
  EXPECT_EQ(Text(25, 78, 3), "ABC");
  EXPECT_EQ(Attr(25, 80), 0x1E);
  // Grow the screen: the rows that were off the screen were not written.
  presenter_.SetSize(50, 80);
  SetTallScreenWanted(true);
  // The wanted height takes effect only here. The rows already on the screen keep their contents.
  ReinitVideo();
  ASSERT_EQ(ScreenRows(), 50);
  // D and E would have landed in these two cells had the write run on past row 25.
  EXPECT_EQ(CellAt(26, 1), MakeCell(' ', 7));
  EXPECT_EQ(CellAt(26, 2), MakeCell(' ', 7));
  EXPECT_EQ(Text(25, 78, 3), "ABC");
}

TEST_F(ScreenTest, FlexibleWriteSwitchesAttributesWithControlCharacters) {
  const uint8_t attributes[4] = {0x70, 0x74, 0x1E, 0x4F};
  // A control character takes no cell: ten bytes give five cells. 1 and 2 select attributes[1] and
  // attributes[2], each replacing the one before, and 3 leads back to attributes[0] here. After
  // "d" the 2 is replaced at once by the 1, so "e" gets 0x74. The literal is split because a
  // letter such as b after \x01 would be read as another hex digit.
  WriteFlexible("a\x01" "b\x02" "c\x03" "d\x02\x01" "e", 4, 10, attributes);
  EXPECT_EQ(Text(4, 10, 5), "abcde");
  const uint8_t expected[] = {0x70, 0x74, 0x1E, 0x70, 0x74};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Attr(4, 10 + i), expected[i]) << "cell " << i;
  EXPECT_EQ(CellAt(4, 15), MakeCell(' ', 7));

  // A second 1 switches the alternate attribute off again: only the hot letter
  // of "\x01R\x01etry" is in attributes[1].
  WriteFlexible("\x01R\x01" "etry", 6, 1, attributes);
  EXPECT_EQ(Text(6, 1, 5), "Retry");
  EXPECT_EQ(Attr(6, 1), 0x74);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(Attr(6, 1 + i), 0x70) << "cell " << i;
}

TEST_F(ScreenTest, AttributeChangeKeepsCharacters) {
  WriteDirect("hello world", 5, 75, 0x07);
  // Four cells, columns 77 to 80, lie on row 5; the other four are columns 1 to 4 of row 6.
  ChangeAttribute(8, 5, 77, 0x2F);
  EXPECT_EQ(Text(5, 75, 6), "hello ");
  EXPECT_EQ(Text(6, 1, 5), "world");
  EXPECT_EQ(Attr(5, 76), 0x07);
  EXPECT_EQ(Attr(5, 77), 0x2F);
  EXPECT_EQ(Attr(6, 4), 0x2F);
  EXPECT_EQ(Attr(6, 5), 0x07);
}

TEST_F(ScreenTest, CellMoverSavesAndRestoresAndSkipsCellsOffTheScreen) {
  WriteDirect("0123456789", 10, 1, 0x1F);
  Cell saved[10];
  // The mover counts cells from 0, so row 10, column 1 is offset 9 * 80 = 720.
  CopyFromScreen(9 * 80, saved, 10);
  WriteDirect("----------", 10, 1, 0x07);
  CopyToScreen(9 * 80, saved, 10);
  EXPECT_EQ(Text(10, 1, 10), "0123456789");
  EXPECT_EQ(Attr(10, 10), 0x1F);

  // A copy that starts before the screen or runs past its end touches only
  // the cells on the screen.
  Cell out[4] = {1, 2, 3, 4};
  // Skipped cells still use up their place in the array: out[0] and out[1] stay as they were, and
  // out[2] gets the first cell of the screen.
  CopyFromScreen(-2, out, 4);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], CellAt(1, 1));
  const Cell in[3] = {MakeCell('x', 1), MakeCell('y', 2), MakeCell('z', 3)};
  // Starts on the last cell, so only in[0] lands; the other two fall past the end.
  CopyToScreen(ScreenCellCount() - 1, in, 3);
  EXPECT_EQ(CellAt(25, 80), in[0]);
}

TEST_F(ScreenTest, TextWindowRefusesBoundsOffTheScreen) {
  struct Bounds {
    int left, top, right, bottom;
    bool accepted;
  };
  const Bounds kCases[] = {
      {1, 1, 80, 25, true}, {4, 3, 77, 23, true}, {10, 10, 10, 10, true}, {0, 1, 80, 25, false},
      {1, 0, 80, 25, false}, {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {11, 1, 10, 25, false},
      {1, 11, 80, 10, false},
  };
  for (const Bounds& c : kCases) {
    // Every case starts from the same known window, so a refused call can be seen to leave it
    // unchanged.
    ASSERT_TRUE(SetTextWindow(2, 2, 5, 5));
    EXPECT_EQ(SetTextWindow(c.left, c.top, c.right, c.bottom), c.accepted)
        << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    const TextWindow w = CurrentTextWindow();
    EXPECT_EQ(w.left, c.accepted ? c.left : 2);
    EXPECT_EQ(w.bottom, c.accepted ? c.bottom : 5);
  }
}

TEST_F(ScreenTest, CursorIsWindowRelativeAndClearFillsOnlyTheWindow) {
  ASSERT_TRUE(SetTextWindow(4, 3, 77, 23));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  // The window starts at column 4 and row 3, so the screen position is 4 + 5 - 1 = 8 and 3 + 2 - 1
  // = 4.
  GotoXY(5, 2);
  EXPECT_EQ(CursorColumn(), 8);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 2);
  GotoXY(75, 1);  // the window is 74 columns wide: ignored
  EXPECT_EQ(WhereX(), 5);

  SetTextAttribute(0x1E);
  // Fills with the current attribute, not the neutral one, and takes the cursor back to the
  // window's corner. The cells checked below sit just inside and just outside its edges.
  ClearWindow();
  EXPECT_EQ(CellAt(3, 4), MakeCell(' ', 0x1E));
  EXPECT_EQ(CellAt(23, 77), MakeCell(' ', 0x1E));
  EXPECT_EQ(CellAt(2, 4), MakeCell(' ', 7));
  EXPECT_EQ(CellAt(3, 3), MakeCell(' ', 7));
  EXPECT_EQ(CellAt(23, 78), MakeCell(' ', 7));
  EXPECT_EQ(CellAt(24, 77), MakeCell(' ', 7));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ScreenTest, ConsoleOutputWritesAtTheCursorAndRingsBells) {
  SetTextAttribute(0x0C);
  PlaceCursor(7, 30);
  // Each 7 rings the bell and takes no cell, so the text starts at column 30. The carriage return
  // and line feed then lead to column 1 of row 8.
  ConsoleWrite("\x07\x07Too Many Windows!\r\n");
  EXPECT_EQ(presenter_.bells(), 2);
  EXPECT_EQ(Text(7, 30, 17), "Too Many Windows!");
  EXPECT_EQ(Attr(7, 30), 0x0C);
  EXPECT_EQ(CursorRow(), 8);
  EXPECT_EQ(CursorColumn(), 1);
  // A backspace only steps back without erasing; the "c" then overwrites the "b".
  ConsoleWrite("ab\bc");
  EXPECT_EQ(Text(8, 1, 3), "ac ");
}

TEST_F(ScreenTest, ConsoleOutputWrapsAndScrollsInsideTheWindow) {
  ASSERT_TRUE(SetTextWindow(11, 21, 15, 22));  // 5 columns, 2 rows
  SetTextAttribute(0x30);
  // X, Y and Z mark cells directly above and to the right of the window, where a scroll of the
  // full width would disturb them.
  WriteDirect("X", 20, 11, 0x07);
  WriteDirect("Y", 21, 16, 0x07);
  WriteDirect("Z", 22, 16, 0x07);
  ConsoleWrite("12345678");
  EXPECT_EQ(Text(21, 11, 5), "12345");
  EXPECT_EQ(Text(22, 11, 3), "678");
  // The cursor is on the window's last row, so the line feed scrolls: "678" moves up and "last"
  // goes onto the freed row.
  ConsoleWrite("\r\nlast");
  // The window scrolled up one row; the cells around it are untouched.
  EXPECT_EQ(Text(20, 11, 1), "X");
  EXPECT_EQ(Text(21, 16, 1), "Y");
  EXPECT_EQ(Text(22, 16, 1), "Z");
  EXPECT_EQ(Text(21, 11, 5), "678  ");
  EXPECT_EQ(Text(22, 11, 5), "last ");
  // Nothing was written to this cell after the scroll, so it shows that the freed row is filled in
  // the current attribute.
  EXPECT_EQ(Attr(22, 15), 0x30);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ScreenTest, CursorStateRoundTripsAndShapesFollowTheDisplay) {
  PlaceCursor(12, 40);
  HiddenCursor();
  const CursorState saved = GetCursorState();
  PlaceCursor(1, 1);
  BlockCursor();
  RestoreCursorState(saved);
  EXPECT_EQ(CursorRow(), 12);
  EXPECT_EQ(CursorColumn(), 40);
  EXPECT_EQ(GetCursorShape(), kCursorShapeHidden);

  // The presenter learns of the cursor only when the screen is presented.
  PresentScreen();
  EXPECT_EQ(presenter_.last_cursor().look, CursorLook::Hidden);
  EXPECT_EQ(presenter_.last_cursor().row, 12);

  // Drops the hidden shape and sets the normal one for the display type: 0x0607 in colour, 0x0B0C
  // in monochrome.
  ReinitVideo();
  EXPECT_EQ(DisplayType(), kDisplayVgaColour);
  EXPECT_EQ(VideoMode(), 3);
  EXPECT_EQ(GetCursorShape(), 0x0607);
  presenter_.SetMonochrome(true);
  ReinitVideo();
  EXPECT_EQ(DisplayType(), kDisplayVgaMono);
  EXPECT_EQ(VideoMode(), 7);
  EXPECT_EQ(GetCursorShape(), 0x0B0C);
  BlockCursor();
  EXPECT_EQ(GetCursorShape(), 0x000D);
}

TEST(CursorLook, OfShapeWords) {
  struct Case {
    uint16_t shape;
    CursorLook look;
  };
  const Case kCases[] = {
      {0x0607, CursorLook::Normal}, {0x0B0C, CursorLook::Normal}, {0x0C0D, CursorLook::Normal},
      {0x0007, CursorLook::Block},  {0x000D, CursorLook::Block},  {0x2000, CursorLook::Hidden},
      {0x2607, CursorLook::Hidden}, {0x0706, CursorLook::Hidden},
  };
  for (const Case& c : kCases) EXPECT_EQ(LookOfShape(c.shape), c.look) << std::hex << c.shape;
}

TEST_F(ScreenTest, TallScreenNeedsTheSettingAndFiftyTerminalRows) {
  struct Case {
    bool wanted;
    int terminal_rows;
    int rows;
  };
  // 49 rows are one too few, and 60 still give 50, because only heights of 25 and 50 are used.
  const Case kCases[] = {{false, 60, 25}, {true, 49, 25}, {true, 50, 50}, {true, 60, 50}};
  for (const Case& c : kCases) {
    presenter_.SetSize(c.terminal_rows, 100);
    SetTallScreenWanted(c.wanted);
    ReinitVideo();
    EXPECT_EQ(ScreenRows(), c.rows) << c.wanted << " " << c.terminal_rows;
    // The text window grows or shrinks with the screen, so it covers the full height again.
    EXPECT_EQ(CurrentTextWindow().bottom, c.rows);
  }
}

TEST_F(ScreenTest, DelayPresentsBeforeItSleeps) {
  FakeClock clock;
  SetClock(&clock);
  WriteDirect("now", 1, 1, 0x07);
  SetBlink(false);
  // Neither the write nor SetBlink presents anything, so the one present recorded below comes from
  // this call.
  Delay(250);
  // Done before the assertions, because a failed ASSERT returns at once and would leave the global
  // pointing at a dead local.
  SetClock(nullptr);
  EXPECT_EQ(presenter_.presents(), 1);
  EXPECT_FALSE(presenter_.last_blink());
  ASSERT_NE(presenter_.last_cells(), nullptr);
  EXPECT_EQ(CellCharacter(presenter_.last_cells()[0]), 'n');
  ASSERT_EQ(clock.sleep_count(), 1);
  EXPECT_EQ(clock.sleeps()[0], 250u);
}

TEST(BiosToTerminalColour, SwapsRedAndBlue) {
  // BIOS: 1 blue, 2 green, 4 red; terminal: 1 red, 2 green, 4 blue.
  const int kExpected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(BiosToTerminalColour(c), kExpected[c]) << c;
}

}  // namespace
}  // namespace host
