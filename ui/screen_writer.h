// The screen writer: the text writers every screen line goes through (plain,
// "~"-marked, flexible, animated), cursor shape and position, and the copies
// of screen areas (whole screen, rectangles, rows) that windows and message
// boxes put back when they close.
//
// Everything here writes straight into the video buffer at absolute 1-based
// positions; nothing moves the cursor or scrolls. Texts are code-page-437
// bytes. Writes are linear in cell order (past the last column they continue
// on the next row; cells past the last row are not written).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/screen.h"

namespace ui {

using host::Cell;

// Bytes in one saved 80-column row.
constexpr int kRowBytes = 160;
constexpr int kRowCells = kRowBytes / 2;

// Runs once at start-up, after the screen kit's own: re-initialises the kit's
// video state (the buffer segment has no meaning on the host).
void InitScreenWriter() noexcept;

// ScreenRows * 160.
uint16_t ScreenBytes() noexcept;
// ScreenRows div 2 and ScreenColumns div 2.
uint8_t MiddleRow() noexcept;
uint8_t MiddleColumn() noexcept;

// Writes the whole text in one attribute.
void WriteAt(std::string_view text, int row, int column, uint8_t attribute) noexcept;

// "~" markup: what stands between a "~" and the next "~" is written in
// `first`, the rest in `second`; a "~" takes no column. An odd number of "~"
// leaves the tail in `first`.
void WriteMarked(int row, int column, uint8_t first, uint8_t second, std::string_view text) noexcept;

// Flexible write: starts in `base`; control characters 1 and 2 select
// `alternate`, 3 goes back to `base`. Control characters take no cell.
void WriteFlex(int row, int column, uint8_t base, uint8_t alternate, std::string_view text) noexcept;

// Unfolds the text from its two ends towards its middle around the centre
// column (column + length div 2): step k shows the first k div 2 characters
// and the last k - k div 2, at centre - k div 2, then waits delay_ms. The
// last step shows the whole text at `column`. An empty text does nothing.
void AnimateText(int row, int column, uint8_t attribute, uint32_t delay_ms, std::string_view text) noexcept;

// The attribute byte of a screen cell (0 outside the screen).
uint8_t AttributeAt(int row, int column) noexcept;

// The cursor shape word (start line high, end line low). A shape of 0607h
// in video mode 7 is answered as 0C0Dh.
uint16_t GetCursorShape() noexcept;
void SetCursorShape(uint16_t shape) noexcept;
// GetCursorShape, then hides the cursor; answers the shape it had.
uint16_t SaveAndHideCursor() noexcept;
void ShowNormalCursor() noexcept;
void HideCursor() noexcept;
// Moves the hardware cursor to an absolute position.
void PlaceCursor(int row, int column) noexcept;

// A whole-screen copy and the state to put it back. Starts empty; the caller
// owns it. RestoreScreen empties it again.
struct ScreenSaveSlot {
  Cell* buffer = nullptr;  // ScreenRows * 80 cells; nullptr: holds nothing
  int cells = 0;           // cells held (the screen may change size)
  host::CursorState cursor;
  uint8_t text_attribute = host::kNeutralAttribute;
  uint16_t cursor_shape = 0;
};

// Copies the whole screen into an empty slot. Without memory for the copy
// the out-of-memory notice is shown and the slot stays empty. A slot that
// already holds a copy is released first.
void SaveScreen(ScreenSaveSlot* slot) noexcept;
// Puts a saved screen back with its cursor state and text attribute, and
// empties the slot; an empty slot changes nothing.
void RestoreScreen(ScreenSaveSlot* slot) noexcept;

// Bytes of a rectangle copy: width * height * 2.
int RectBytes(int left, int top, int right, int bottom) noexcept;

// Copies the rectangle (inclusive, absolute) into *buffer, row after row.
// With `reserve` a buffer of RectBytes is reserved first; if there is no
// memory, the out-of-memory notice is shown, *buffer stays nullptr and
// nothing is copied. Without `reserve` the caller's buffer is reused
// (REQUIRES: RectBytes in size, or nullptr, which copies nothing). Cells
// that lie outside the screen are not copied.
void SaveRect(int left, int top, int right, int bottom, bool reserve, Cell** buffer) noexcept;
// Copies a saved rectangle back; with `release`, frees the buffer and sets
// *buffer to nullptr. A null buffer changes nothing.
void RestoreRect(int left, int top, int right, int bottom, bool release, Cell** buffer) noexcept;

// Copies one 80-column row out of the screen or back onto it.
void SaveRow(int row, Cell (&buffer)[kRowCells]) noexcept;
void RestoreRow(int row, const Cell (&buffer)[kRowCells]) noexcept;

// The notice for a screen copy that found no memory: a 220 Hz tone for
// 200 ms, " Out Of Memory !! " on the bottom row in the text attribute, and a
// 5-second wait.
void ShowOutOfMemory() noexcept;

}  // namespace ui
