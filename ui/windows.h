// The window manager: a stack of overlapping text windows over the whole
// screen, and the box, frame, fill, paint and shadow primitives windows are
// built from.
//
// Opening a window saves the screen area it will cover (shadow included),
// draws it (optionally exploding) and makes its interior the kit's text
// window; closing the top window (optionally imploding) puts the area back
// and makes the window below current again. Record 0 is the whole screen and
// is never closed. Callers refer to windows only as the top window.
//
// Positions are absolute and 1-based. Arguments are bytes in the records;
// box arithmetic is done in ints.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/screen.h"

namespace ui {

// Twelve byte fields, in this order.
struct WindowRecord {
  uint8_t top = 0;
  uint8_t left = 0;
  uint8_t height = 0;
  uint8_t outer_height = 0;  // dialog window: rows of its outer box; else the height passed
  uint8_t width = 0;
  uint8_t fill_attribute = 0;
  uint8_t frame_attribute = 0;
  uint8_t frame_style = 0;  // 0 none, 1-12 frame table, 11 also marks the dialog window
  uint8_t shadow_type = 0;  // kShadowRight, kShadowLeft, anything else none
  uint8_t effect = 0;       // kEffectExplode or kEffectImmediate
  uint8_t cursor_column = 0;  // window-relative, saved when a window opens above
  uint8_t cursor_row = 0;
};

constexpr int kMaxWindows = 30;  // open windows above the whole screen
constexpr int kWindowRecords = kMaxWindows + 1;

constexpr uint8_t kEffectExplode = 20;
constexpr uint8_t kEffectImmediate = 21;
constexpr uint8_t kShadowRight = 12;  // right and bottom
constexpr uint8_t kShadowLeft = 13;   // left and bottom
constexpr uint8_t kNoShadow = 11;
constexpr uint8_t kEdgeRaised = 7;  // lit top and left edges
constexpr uint8_t kEdgeSunken = 8;  // lit bottom and right edges
constexpr uint8_t kFrameNone = 0;
constexpr uint8_t kFrameSingle = 3;
constexpr uint8_t kFrameDialog = 11;
constexpr uint8_t kTitleBottom = 5;  // any other place: the top row
constexpr uint8_t kAlignLeft = 7;
constexpr uint8_t kAlignRight = 8;
constexpr uint8_t kAlignCentre = 10;  // any other alignment centres too

// Settings.
constexpr uint32_t kExplodeDelayMs = 10;  // per animation step; 10 more on a colour graphics adapter
constexpr uint8_t kShadowAttribute = 0x08;
constexpr uint8_t kFillCharacter = 0x20;

// 13 sets of 8 characters: top-left, bottom-left, top-right, bottom-right,
// top edge, bottom edge, left edge, right edge. Set 0 is the working copy a
// framed box is drawn from.
constexpr int kFrameSets = 13;
enum FramePiece : int {
  kTopLeft = 0, kBottomLeft, kTopRight, kBottomRight, kTopEdge, kBottomEdge, kLeftEdge, kRightEdge,
};
using FrameSet = std::array<uint8_t, 8>;
using FrameTableType = std::array<FrameSet, kFrameSets>;
FrameTableType& FrameTable() noexcept;

// Start-up (called with 7, false): re-initialises the video state, empties
// the stack and makes record 0 the whole screen in the kit's text attribute.
// With `clear`, the text attribute becomes `attribute` and the screen is
// cleared.
void InitWindows(uint8_t attribute, bool clear) noexcept;

// Open windows above the whole screen (0 to 30), and the records (0 is the
// whole screen).
int WindowCount() noexcept;
const WindowRecord& WindowAt(int index) noexcept;
const WindowRecord& TopWindow() noexcept;
// The saved screen area of a record (nullptr when nothing is saved).
const host::Cell* SavedArea(int index) noexcept;

// The area a window saves when it opens: its box, plus its shadow, or the
// outer box of a dialog window; limited to the screen.
struct SaveArea {
  int first_row = 0;
  int rows = 0;
  int first_column = 0;
  int columns = 0;
};
SaveArea WindowSaveArea(const WindowRecord& record) noexcept;

// Pushes and draws a window: saves its area, draws the box (exploding for
// kEffectExplode), its shadow, makes its interior the text window and puts
// the hardware cursor at 1,1. With 30 windows already open, two bells and
// "Too Many Windows!" go out as console output, nothing is pushed or drawn
// and the result is false. Without memory for the save buffer the
// out-of-memory notice appears and the window is still pushed and drawn.
bool OpenWindow(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
                uint8_t frame_style, uint8_t shadow_type, uint8_t effect) noexcept;

// A window with a shaded frame (styles outside 2-4 become 3) and raised or
// sunken edges. False, with nothing drawn, when the stack is full.
bool OpenFramedWindow(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
                      uint8_t frame_style, uint8_t shadow_type, uint8_t effect, uint8_t edge) noexcept;

// A window inside a second, larger framed box of `outer_height` rows that
// reaches one row above and two columns either side of it. The box is moved
// and cut to fit the screen. False, with nothing drawn, when the stack is
// full.
bool OpenDialogWindow(int16_t top, int16_t left, int16_t height, int16_t width, int16_t outer_height,
                      uint8_t attribute, uint8_t shadow_type, uint8_t effect) noexcept;

// Closes the top window with its own effect (imploding for
// kEffectExplode) and puts back what it covered. Nothing when no window is
// open.
void CloseWindow() noexcept;
// Closes the top window without animation.
void CloseWindowNow() noexcept;
void CloseAllWindows() noexcept;
void CloseAllWindowsNow() noexcept;

// Writes a text on the top window's top row (or bottom row for place
// kTitleBottom), left, right or centre aligned, inset by 2 on a framed
// window.
void WindowTitle(uint8_t place, uint8_t alignment, uint8_t attribute, std::string_view text) noexcept;
// As WindowTitle, one row further up (shift 1) or down (shift 2).
void WindowTitleShifted(uint8_t place, uint8_t alignment, uint8_t shift, uint8_t attribute,
                        std::string_view text) noexcept;

// A box with no stack bookkeeping: frame style 0 fills it; otherwise a frame
// from the frame table in frame_attribute around an interior filled in
// fill_attribute. Boxes below 2 x 2 draw nothing.
void DrawBox(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
             uint8_t frame_style) noexcept;
// A box framed in the fill attribute's black-foreground form, then its
// raised (kEdgeRaised) or sunken (kEdgeSunken) edges lit in bright white.
// Effect kEffectImmediate draws at once, any other effect explodes.
void DrawEdgedBox(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_style,
                  uint8_t effect, uint8_t edge) noexcept;
// DrawBox grown from the middle, one animation delay per frame.
void ExplodeBox(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
                uint8_t frame_style) noexcept;
// Paints the shadow of a box (kShadowRight or kShadowLeft; others nothing).
void DrawShadow(int top, int left, int height, int width, uint8_t shadow_attribute, uint8_t shadow_type) noexcept;

// Fills rows top..bottom, columns left..right (right limited to the screen)
// with the character, then puts the hardware cursor at 1,1.
void FillArea(int top, int left, int bottom, int right, uint8_t attribute, uint8_t character) noexcept;
// Sets the attributes of rows top..bottom, columns left..right.
void PaintArea(int top, int left, int bottom, int right, uint8_t attribute) noexcept;

// Makes the record's interior (its box less one cell a side when framed)
// the kit's current text window.
void SetTextWindow(const WindowRecord& record) noexcept;

// Milliseconds per explode or implode frame.
uint32_t AnimationDelayMs() noexcept;

}  // namespace ui
