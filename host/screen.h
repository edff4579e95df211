// The text screen: the video buffer and the screen kit's operations on it.
//
// The video buffer is a grid of ScreenRows() x ScreenColumns() 16-bit cells,
// the character byte (code page 437) then the attribute byte, i.e. a cell is
// character | attribute << 8. Cell (r, c) is cell (r - 1) * ScreenColumns() +
// (c - 1). Every writer of the system writes into this grid; a presenter
// (host/presenter.h) draws it whenever the program waits and at exit.
//
// Rows and columns are 1-based. Unless an operation says "window-relative",
// positions are absolute screen positions. Writes are linear in cell order: a
// text that runs past the last column continues on the next row, and cells
// past the last row are not written. Texts are code-page-437 bytes.
//
// There is one screen per process; the functions below act on it. At start it
// is 25 x 80, blank (character 20h, attribute 7), the text window is the whole
// screen, the cursor is at 1,1 with the normal shape, the text attribute is 7,
// blink is on, and it is drawn through a null presenter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/presenter.h"

namespace host {

constexpr int kScreenColumns = 80;
constexpr int kNormalScreenRows = 25;
constexpr int kTallScreenRows = 50;
constexpr int kMaxScreenRows = kTallScreenRows;
constexpr uint8_t kNeutralAttribute = 7;  // light grey on black
constexpr uint8_t kBlankCharacter = 0x20;

constexpr Cell MakeCell(uint8_t character, uint8_t attribute) noexcept {
  return static_cast<Cell>(character | (attribute << 8));
}
constexpr uint8_t CellCharacter(Cell cell) noexcept { return static_cast<uint8_t>(cell & 0xFF); }
constexpr uint8_t CellAttribute(Cell cell) noexcept { return static_cast<uint8_t>(cell >> 8); }

// Cursor shape words: start scan line in the high byte, end scan line in the
// low byte. Bit 5 of the start line (2000h) hides the cursor, as on the BIOS.
// The normal and block shapes depend on the video mode (8-line colour font in
// mode 3, 14-line monochrome font in mode 7).
constexpr uint16_t kCursorShapeHidden = 0x2000;
constexpr uint16_t kCursorShapeNormalColour = 0x0607;
constexpr uint16_t kCursorShapeBlockColour = 0x0007;
constexpr uint16_t kCursorShapeNormalMono = 0x0B0C;
constexpr uint16_t kCursorShapeBlockMono = 0x000D;

// Display types and video modes the host reports.
constexpr uint8_t kDisplayVgaMono = 5;
constexpr uint8_t kDisplayVgaColour = 6;
constexpr uint8_t kVideoModeColourText = 3;
constexpr uint8_t kVideoModeMonoText = 7;

// --- Video state -----------------------------------------------------------

// Installs the presenter the screen is drawn through; nullptr installs the
// built-in null presenter. The caller keeps ownership; the presenter must
// outlive its use. Does not re-initialise the video state.
void SetPresenter(Presenter* presenter) noexcept;
Presenter& CurrentPresenter() noexcept;

// Puts the whole screen back to its start state (see above) with 25 rows and
// the 43/50-line setting off. Tests call it between cases.
void ResetVideo() noexcept;

// The 43/50-line setting; takes effect at the next ReinitVideo.
void SetTallScreenWanted(bool wanted) noexcept;

// Re-reads the video state: ScreenRows becomes 50 when the 43/50-line setting
// is on and the presenter's surface has at least 50 rows, else 25; the
// display type and video mode follow the presenter's Monochrome(); the text
// window becomes the whole screen, the cursor shape the mode's normal shape.
// Grid contents are kept where they still fit; new rows are blank.
void ReinitVideo() noexcept;

int ScreenRows() noexcept;
constexpr int ScreenColumns() noexcept { return kScreenColumns; }
int ScreenCellCount() noexcept;  // ScreenRows() * ScreenColumns()

// 6 (VGA colour) or 5 (VGA monochrome); video mode 3 or 7 to match.
uint8_t DisplayType() noexcept;
uint8_t VideoMode() noexcept;

// The video buffer: ScreenCellCount() cells. The pointer stays valid until the
// next ReinitVideo or ResetVideo.
Cell* VideoBuffer() noexcept;
Cell CellAt(int row, int column) noexcept;  // 0 outside the screen

// Switches with no host meaning, kept as values.
struct KitSwitches {
  bool snow_checking = false;
  bool bios_scrolling = true;
  bool mono_mapping = false;
};
KitSwitches& Switches() noexcept;

// --- Writers (no cursor movement, no window clipping) ----------------------

// Writes the characters of `text` into consecutive cells from (row, column),
// all in `attribute`. No character is interpreted.
void WriteDirect(std::string_view text, int row, int column, uint8_t attribute) noexcept;

// Flexible write: characters 1, 2 and 3 take no cell and switch the attribute
// for what follows: 1 switches attributes[1] on, or back to attributes[0] when
// it is on; 2 does the same with attributes[2]; 3 goes back to attributes[0].
// Writing starts in attributes[0]. Every
// other character is written as it is. `attributes` holds 4 entries;
// attributes[3] is kept for the kit's fourth slot and is not shown.
void WriteFlexible(std::string_view text, int row, int column, const uint8_t attributes[4]) noexcept;

// Changes the attribute bytes of `count` consecutive cells from (row, column);
// the characters stay.
void ChangeAttribute(int count, int row, int column, uint8_t attribute) noexcept;

// The cell mover. Copies `count` cells from the screen starting at cell index
// `first_cell` into `out`, or from `in` onto the screen. Cells outside the
// screen are skipped (not read, not written; `out` keeps its values there).
void CopyFromScreen(int first_cell, Cell* out, int count) noexcept;
void CopyToScreen(int first_cell, const Cell* in, int count) noexcept;
// Plain cell copy between any two cell arrays (may overlap).
void MoveCells(const Cell* source, Cell* destination, size_t count) noexcept;

// --- Text window, cursor, attribute ----------------------------------------

struct TextWindow {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kNormalScreenRows;
};

// Sets the current text window (absolute, 1-based, inclusive). A window that
// is empty or not inside the screen is refused (false, nothing changes). On
// success the cursor goes to the window's top-left cell.
bool SetTextWindow(int left, int top, int right, int bottom) noexcept;
TextWindow CurrentTextWindow() noexcept;

// Window-relative cursor: GotoXY(1, 1) is the window's top-left cell. A
// position outside the window is ignored.
void GotoXY(int x, int y) noexcept;
int WhereX() noexcept;
int WhereY() noexcept;

// Absolute cursor placement (the BIOS position): row and column on the
// screen. A position off the screen is clamped into it.
void PlaceCursor(int row, int column) noexcept;
int CursorRow() noexcept;
int CursorColumn() noexcept;

// Fills the current text window with blanks in the text attribute and puts
// the cursor at its top-left cell.
void ClearWindow() noexcept;

uint8_t TextAttribute() noexcept;
void SetTextAttribute(uint8_t attribute) noexcept;

// Cursor shape words (see above); GetCursorShape answers the last shape set.
uint16_t GetCursorShape() noexcept;
void SetCursorShape(uint16_t shape) noexcept;
void NormalCursor() noexcept;  // the video mode's normal shape
void HiddenCursor() noexcept;
void BlockCursor() noexcept;
// How a shape word is shown: hidden when bit 5 of the start line is set or
// the start line lies after the end line; block when it spans four or more
// scan lines; normal otherwise.
CursorLook LookOfShape(uint16_t shape) noexcept;

// Position and shape in one record, as the kit's get/restore pair keeps them.
struct CursorState {
  int row = 1;     // absolute
  int column = 1;  // absolute
  uint16_t shape = kCursorShapeNormalColour;
};
CursorState GetCursorState() noexcept;
void RestoreCursorState(const CursorState& state) noexcept;

// The blink switch: true (the start state) lets attribute bit 7 blink; false
// makes it a bright background.
void SetBlink(bool on) noexcept;
bool Blinking() noexcept;

// --- Console output --------------------------------------------------------

// Writes `text` at the cursor as the DOS console would, inside the current
// text window, in the text attribute: CR returns to the window's left column,
// LF moves down one row, BS moves left one column (not past the left edge),
// bell (7) rings the presenter's bell and takes no cell; every other character
// is written and moves the cursor right, wrapping to the next row at the
// window's right edge. Moving down past the window's bottom row scrolls the
// window up one row and blanks its bottom row in the text attribute.
void ConsoleWrite(std::string_view text) noexcept;

// --- Waiting ---------------------------------------------------------------

// Draws the grid and the cursor through the current presenter.
void PresentScreen() noexcept;

// Presents the screen, then sleeps delay_ms on host::Clk(); afterwards a
// pending stop request is serviced (host/signals.h), as at every wait.
void Delay(uint32_t delay_ms) noexcept;

}  // namespace host
