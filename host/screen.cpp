// The video buffer and the screen kit's operations on it.
#include "host/screen.h"

#include <algorithm>
#include <cstring>

#include "host/clock.h"
#include "host/signals.h"

namespace host {

void NullPresenter::Present(const Cell* cells, int rows, int columns, const PresentedCursor& cursor,
                            bool blink) noexcept {
  (void)rows;
  (void)columns;
  ++presents_;
  // Only the pointer is kept, no copy of the cells, so later writes to the caller's grid show
  // through last_cells().
  last_cells_ = cells;
  last_cursor_ = cursor;
  last_blink_ = blink;
}

namespace {

constexpr uint8_t kCharSelectFirst = 1;
constexpr uint8_t kCharSelectSecond = 2;
constexpr uint8_t kCharSelectBase = 3;
constexpr uint8_t kCharBell = 7;
constexpr uint8_t kCharBackspace = 8;
constexpr uint8_t kCharLineFeed = 10;
constexpr uint8_t kCharReturn = 13;
// Bit 5 of the high byte, just above the five bits that hold the start scan line.
constexpr uint16_t kCursorHiddenBit = 0x2000;
constexpr int kBlockMinScanLines = 4;

// The whole state of the screen in one value, so assigning a fresh one resets everything. The grid
// has room for the tallest screen; only the first `rows` rows are in use. Cursor and window are
// absolute and 1-based, with the window's edges inclusive.
struct VideoState {
  Cell cells[kMaxScreenRows * kScreenColumns];
  int rows = kNormalScreenRows;
  // A wish only: it takes effect at the next ReinitVideo, and only if the presenter's surface is
  // tall enough.
  bool tall_wanted = false;
  bool monochrome = false;
  TextWindow window;
  int cursor_row = 1;
  int cursor_column = 1;
  uint16_t cursor_shape = kCursorShapeNormalColour;
  uint8_t text_attribute = kNeutralAttribute;
  bool blink = true;
  KitSwitches switches;
};

NullPresenter g_null_presenter;
// Never null: SetPresenter puts the null presenter in place of nullptr, so callers use it
// unchecked.
Presenter* g_presenter = &g_null_presenter;

VideoState MakeStartState() noexcept {
  VideoState state;
  // The cell array has no initializer of its own, so it must be filled before the state is copied
  // or shown.
  std::fill(std::begin(state.cells), std::end(state.cells), MakeCell(kBlankCharacter, kNeutralAttribute));
  return state;
}

VideoState g_video = MakeStartState();

int CellCount() noexcept { return g_video.rows * kScreenColumns; }

// Index of (row, column) in the grid; may lie outside it.
int IndexOf(int row, int column) noexcept { return (row - 1) * kScreenColumns + (column - 1); }

// Checks the index against the grid, not the column against the row. With 80 columns, row 2 column
// 81 gives index 160, which is row 3 column 1: text running past the right edge goes on in the
// next row, and is dropped only past the grid's ends.
void PutCell(int index, uint8_t character, uint8_t attribute) noexcept {
  if (index >= 0 && index < CellCount()) g_video.cells[index] = MakeCell(character, attribute);
}

uint16_t NormalShape() noexcept {
  return g_video.monochrome ? kCursorShapeNormalMono : kCursorShapeNormalColour;
}

uint16_t BlockShape() noexcept {
  return g_video.monochrome ? kCursorShapeBlockMono : kCursorShapeBlockColour;
}

void BlankRow(int row, int left, int right, uint8_t attribute) noexcept {
  for (int column = left; column <= right; ++column) {
    PutCell(IndexOf(row, column), kBlankCharacter, attribute);
  }
}

// Scrolls the text window up one row, as the console does when output moves
// past the window's bottom row.
void ScrollWindowUp() noexcept {
  const TextWindow& w = g_video.window;
  const int width = w.right - w.left + 1;
  // Runs top down so that each row is copied up before it is overwritten itself. In a window one
  // row high nothing is copied and the row is just blanked.
  for (int row = w.top; row < w.bottom; ++row) {
    MoveCells(&g_video.cells[IndexOf(row + 1, w.left)], &g_video.cells[IndexOf(row, w.left)],
              static_cast<size_t>(width));
  }
  BlankRow(w.bottom, w.left, w.right, g_video.text_attribute);
}

// Moves down without changing the column. On the window's bottom row the cursor stays and the text
// moves up instead.
void ConsoleLineFeed() noexcept {
  if (g_video.cursor_row < g_video.window.bottom) {
    ++g_video.cursor_row;
  } else {
    ScrollWindowUp();
  }
}

}  // namespace

// Draws nothing and leaves rows and colour mode as they were; ReinitVideo takes those from the new
// presenter. The presenter is not owned and must outlive its use here.
void SetPresenter(Presenter* presenter) noexcept {
  g_presenter = presenter != nullptr ? presenter : &g_null_presenter;
}

Presenter& CurrentPresenter() noexcept { return *g_presenter; }

void ResetVideo() noexcept { g_video = MakeStartState(); }

void SetTallScreenWanted(bool wanted) noexcept { g_video.tall_wanted = wanted; }

// Fits the state to the presenter's surface. The rows that stay in use keep their contents, while
// the text window goes back to the full screen.
void ReinitVideo() noexcept {
  const TerminalSize size = g_presenter->Size();
  const int rows = g_video.tall_wanted && size.rows >= kTallScreenRows ? kTallScreenRows : kNormalScreenRows;
  // Rows coming into use may still hold cells from an earlier tall screen, so they are blanked.
  if (rows > g_video.rows) {
    std::fill(g_video.cells + g_video.rows * kScreenColumns, g_video.cells + rows * kScreenColumns,
              MakeCell(kBlankCharacter, kNeutralAttribute));
  }
  g_video.rows = rows;
  g_video.monochrome = g_presenter->Monochrome();
  g_video.window = TextWindow{1, 1, kScreenColumns, rows};
  g_video.cursor_row = std::min(g_video.cursor_row, rows);
  // Must follow the monochrome update above, because NormalShape chooses by it.
  g_video.cursor_shape = NormalShape();
}

int ScreenRows() noexcept { return g_video.rows; }
int ScreenCellCount() noexcept { return CellCount(); }

uint8_t DisplayType() noexcept { return g_video.monochrome ? kDisplayVgaMono : kDisplayVgaColour; }
uint8_t VideoMode() noexcept { return g_video.monochrome ? kVideoModeMonoText : kVideoModeColourText; }

// Hands out the live grid: writes through the pointer skip PutCell's bounds check and show at the
// next present.
Cell* VideoBuffer() noexcept { return g_video.cells; }

Cell CellAt(int row, int column) noexcept {
  // Row and column are tested separately, since a column too large would otherwise give a cell of
  // the next row.
  if (row < 1 || row > g_video.rows || column < 1 || column > kScreenColumns) return 0;
  return g_video.cells[IndexOf(row, column)];
}

KitSwitches& Switches() noexcept { return g_video.switches; }

// Ignores the text window and the cursor, and stores control characters as cells like any other.
// The index advances over cells off the grid too, so the rest of the text keeps its position.
void WriteDirect(std::string_view text, int row, int column, uint8_t attribute) noexcept {
  int index = IndexOf(row, column);
  for (char c : text) PutCell(index++, static_cast<uint8_t>(c), attribute);
}

// The switch characters take no cell: the caption "\x01R\x01etry" fills five cells, R with
// attributes[1] and the rest with attributes[0].
void WriteFlexible(std::string_view text, int row, int column, const uint8_t attributes[4]) noexcept {
  int index = IndexOf(row, column);
  uint8_t attribute = attributes[0];
  for (char c : text) {
    const auto character = static_cast<uint8_t>(c);
    switch (character) {
      // Characters 1 and 2 switch their attribute on, or back off to the base
      // when it is already on: a caption stored as "\x01R\x01etry" shows only
      // the R in the alternate attribute.
      case kCharSelectFirst: attribute = attribute == attributes[1] ? attributes[0] : attributes[1]; break;
      case kCharSelectSecond: attribute = attribute == attributes[2] ? attributes[0] : attributes[2]; break;
      case kCharSelectBase: attribute = attributes[0]; break;
      default: PutCell(index++, character, attribute); break;
    }
  }
}

void ChangeAttribute(int count, int row, int column, uint8_t attribute) noexcept {
  const int first = IndexOf(row, column);
  // The start is clamped but the end is not moved: with first = -3 and count = 5, only cells 0 and
  // 1 change.
  for (int index = std::max(first, 0); index < first + count && index < CellCount(); ++index) {
    g_video.cells[index] = MakeCell(CellCharacter(g_video.cells[index]), attribute);
  }
}

// Entries of `out` whose cell lies off the grid are left untouched, so a caller that reads them
// must fill them beforehand.
void CopyFromScreen(int first_cell, Cell* out, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const int index = first_cell + i;
    if (index >= 0 && index < CellCount()) out[i] = g_video.cells[index];
  }
}

void CopyToScreen(int first_cell, const Cell* in, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const int index = first_cell + i;
    if (index >= 0 && index < CellCount()) g_video.cells[index] = in[i];
  }
}

// Source and destination may overlap. Nothing is checked against the grid; the caller must keep
// both ranges inside their buffers.
void MoveCells(const Cell* source, Cell* destination, size_t count) noexcept {
  if (count != 0) std::memmove(destination, source, count * sizeof(Cell));
}

// A bad rectangle is refused with nothing changed; a good one also sends the cursor to its top
// left corner.
bool SetTextWindow(int left, int top, int right, int bottom) noexcept {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > g_video.rows || left > right || top > bottom) {
    return false;
  }
  g_video.window = TextWindow{left, top, right, bottom};
  g_video.cursor_row = top;
  g_video.cursor_column = left;
  return true;
}

TextWindow CurrentTextWindow() noexcept { return g_video.window; }

void GotoXY(int x, int y) noexcept {
  const TextWindow& w = g_video.window;
  // A position outside the window is ignored, not clamped. In a window whose left edge is 10, x =
  // 3 means screen column 12.
  if (x < 1 || y < 1 || x > w.right - w.left + 1 || y > w.bottom - w.top + 1) return;
  g_video.cursor_column = w.left + x - 1;
  g_video.cursor_row = w.top + y - 1;
}

// After PlaceCursor has put the cursor outside the window, these can answer less than 1 or more
// than the window's size.
int WhereX() noexcept { return g_video.cursor_column - g_video.window.left + 1; }
int WhereY() noexcept { return g_video.cursor_row - g_video.window.top + 1; }

void PlaceCursor(int row, int column) noexcept {
  g_video.cursor_row = std::clamp(row, 1, g_video.rows);
  g_video.cursor_column = std::clamp(column, 1, kScreenColumns);
}

int CursorRow() noexcept { return g_video.cursor_row; }
int CursorColumn() noexcept { return g_video.cursor_column; }

void ClearWindow() noexcept {
  const TextWindow& w = g_video.window;
  for (int row = w.top; row <= w.bottom; ++row) BlankRow(row, w.left, w.right, g_video.text_attribute);
  g_video.cursor_row = w.top;
  g_video.cursor_column = w.left;
}

uint8_t TextAttribute() noexcept { return g_video.text_attribute; }
void SetTextAttribute(uint8_t attribute) noexcept { g_video.text_attribute = attribute; }

uint16_t GetCursorShape() noexcept { return g_video.cursor_shape; }
void SetCursorShape(uint16_t shape) noexcept { g_video.cursor_shape = shape; }
void NormalCursor() noexcept { g_video.cursor_shape = NormalShape(); }
void HiddenCursor() noexcept { g_video.cursor_shape = kCursorShapeHidden; }
void BlockCursor() noexcept { g_video.cursor_shape = BlockShape(); }

// The low five bits of each byte are the first and last scan line. 0607h covers 2 lines and looks
// normal, 0407h covers 4 and is a block; a start below the end line, as in 0706h, hides the
// cursor.
CursorLook LookOfShape(uint16_t shape) noexcept {
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  if ((shape & kCursorHiddenBit) != 0 || start > end) return CursorLook::Hidden;
  return end - start + 1 >= kBlockMinScanLines ? CursorLook::Block : CursorLook::Normal;
}

CursorState GetCursorState() noexcept {
  return CursorState{g_video.cursor_row, g_video.cursor_column, g_video.cursor_shape};
}

void RestoreCursorState(const CursorState& state) noexcept {
  // Goes through the clamp because the screen may have fewer rows now than when the state was
  // saved.
  PlaceCursor(state.row, state.column);
  g_video.cursor_shape = state.shape;
}

void SetBlink(bool on) noexcept { g_video.blink = on; }
bool Blinking() noexcept { return g_video.blink; }

void ConsoleWrite(std::string_view text) noexcept {
  TextWindow& w = g_video.window;
  // The cursor may have been placed outside the window by an absolute
  // placement; console output always starts inside it.
  g_video.cursor_row = std::clamp(g_video.cursor_row, w.top, w.bottom);
  g_video.cursor_column = std::clamp(g_video.cursor_column, w.left, w.right);
  for (char c : text) {
    const auto character = static_cast<uint8_t>(c);
    switch (character) {
      // Rings at once, without waiting for the next present.
      case kCharBell: g_presenter->Bell(); break;
      case kCharReturn: g_video.cursor_column = w.left; break;
      case kCharLineFeed: ConsoleLineFeed(); break;
      case kCharBackspace:
        // Only moves the cursor: the character stays, and the left edge stops it.
        if (g_video.cursor_column > w.left) --g_video.cursor_column;
        break;
      default:
        PutCell(IndexOf(g_video.cursor_row, g_video.cursor_column), character, g_video.text_attribute);
        // The wrap happens as soon as the last column is written, so filling the window's bottom
        // right cell scrolls it at once.
        if (g_video.cursor_column < w.right) {
          ++g_video.cursor_column;
        } else {
          g_video.cursor_column = w.left;
          ConsoleLineFeed();
        }
        break;
    }
  }
}

void PresentScreen() noexcept {
  PresentedCursor cursor;
  cursor.row = g_video.cursor_row;
  cursor.column = g_video.cursor_column;
  cursor.look = LookOfShape(g_video.cursor_shape);
  g_presenter->Present(g_video.cells, g_video.rows, kScreenColumns, cursor, g_video.blink);
}

void Delay(uint32_t delay_ms) noexcept {
  // Presented before the sleep, so that the user sees the current picture for the whole delay.
  PresentScreen();
  Clk().SleepMs(delay_ms);
  // A delay is a wait point: a stop request that came in meanwhile is acted
  // on now.
  ServicePendingStop();
}

}  // namespace host
