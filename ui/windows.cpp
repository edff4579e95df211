/*
 * Keeps a stack of text windows, each holding a copy of the screen area it covers. Opening keeps
 * the cursor of the window on top, pushes a record, saves the area, and then draws the box and
 * narrows the host's text window; closing puts the area back and returns to the window below.
 * Saved areas are worked out from the records again, so the geometry of an open window must not
 * change. Record 0 is the whole screen and is never closed; InitWindows fills it and has to run
 * first.
 */
#include "ui/windows.h"

#include <algorithm>
#include <string>

#include "host/heap.h"
#include "ui/colours.h"
#include "ui/screen_writer.h"

namespace ui {

namespace {

constexpr FrameTableType kInitialFrameTable = {{
    {0xD5, 0xD4, 0xB8, 0xBE, 0xCC, 0xCD, 0xB7, 0xB3},  // working copy
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank border
    {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // single line
    {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // single line
    {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},  // double line
    {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},  // double horizontal, single vertical
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // full block
    {0xC9, 0xC8, 0xBB, 0xBC, 0xCC, 0xCD, 0xB7, 0xBA},  // double corners, odd top and left edges
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // dark shade
    {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // single line (dialog window)
    {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // single line
}};

constexpr std::string_view kTooManyWindows = "\a\aToo Many Windows!\r\n";
constexpr uint32_t kColourGraphicsExtraDelayMs = 10;

// DrawBox overwrites row 0 with the set it is about to use; the other rows keep what callers write
// through FrameTable, and InitWindows does not reset them.
FrameTableType g_frame_table = kInitialFrameTable;
WindowRecord g_records[kWindowRecords];
host::Cell* g_saved[kWindowRecords] = {};
int g_window_count = 0;

uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

// The box the first step of an explosion draws, and its horizontal step.
struct InnerBox {
  // bottom and right are exclusive, so bottom - top is the height.
  int top, bottom, left, right, step;
};

// Divides by the height, so callers rule out 0 first. A box at row 15, column 5, 5 high and 68
// wide starts with top 17, bottom 18 and both sides at column 39; its step is min(68 / 5 + 1, 4) =
// 4.
InnerBox ExplodeStart(int top, int left, int height, int width) {
  InnerBox box;
  box.top = top + height / 2;
  box.bottom = top + height - height / 2;
  box.left = left + width / 2;
  box.right = left + width - width / 2;
  box.step = std::min(width / height + 1, 4);
  return box;
}

// One growth step of an explosion towards the full box.
void GrowStep(InnerBox* box, int top, int left, int height, int width) {
  if (top < box->top) --box->top;
  if (top + height > box->bottom) ++box->bottom;
  // A step can pass the final edge, so each side is pulled back to it; the loop in ExplodeBox ends
  // only on exact equality.
  if (left < box->left) box->left -= box->step;
  if (box->left < left) box->left = left;
  if (left + width > box->right) box->right += box->step;
  if (box->right > left + width) box->right = left + width;
}

void SaveWindowArea(int index) {
  const SaveArea area = WindowSaveArea(g_records[index]);
  SaveRect(area.first_column, area.first_row, area.first_column + area.columns - 1, area.first_row + area.rows - 1,
           true, &g_saved[index]);
}

// Without release the copy stays usable, which Implode needs for each of its frames; the closing
// restore releases it.
void RestoreWindowArea(int index, bool release) {
  const SaveArea area = WindowSaveArea(g_records[index]);
  RestoreRect(area.first_column, area.first_row, area.first_column + area.columns - 1,
              area.first_row + area.rows - 1, release, &g_saved[index]);
}

// Remembers where the kit's cursor stands in the current top window.
void KeepTopCursor() {
  // The position is relative to the current text window, so this must run before a new window
  // replaces it and before the count moves on.
  g_records[g_window_count].cursor_column = Byte(host::WhereX());
  g_records[g_window_count].cursor_row = Byte(host::WhereY());
}

// Plays the explosion backwards: the target is the first box ExplodeBox drew, and the full box
// shrinks to it by up to one row and step columns a side per frame. The last small box stays until
// CloseWindow restores the area.
void Implode(int index) {
  const WindowRecord& r = g_records[index];
  if (r.height == 0) return;
  InnerBox target = ExplodeStart(r.top, r.left, r.height, r.width);
  GrowStep(&target, r.top, r.left, r.height, r.width);
  int top = r.top;
  int bottom = r.top + r.height;
  int left = r.left;
  int right = r.left + r.width;
  do {
    if (target.top > top) ++top;
    if (target.bottom < bottom) --bottom;
    if (target.left > left) left += target.step;
    if (target.left < left) left = target.left;
    if (target.right < right) right -= target.step;
    if (target.right > right) right = target.right;
    // The whole covered area comes back first, or the rim of the larger previous box would remain
    // around the smaller one.
    RestoreWindowArea(index, false);
    DrawBox(top, left, bottom - top, right - left, r.fill_attribute, r.frame_attribute, r.frame_style);
    host::Delay(AnimationDelayMs());
  } while (top != target.top || bottom != target.bottom || left != target.left || right != target.right);
}

}  // namespace

FrameTableType& FrameTable() noexcept { return g_frame_table; }

uint32_t AnimationDelayMs() noexcept {
  return kExplodeDelayMs + (DisplayType() == kDisplayColourGraphics ? kColourGraphicsExtraDelayMs : 0);
}

// May run again with windows open: their copies are freed and the stack drops to the base screen
// without putting anything back. The attribute counts only with clear; otherwise the base record
// takes the current text attribute.
void InitWindows(uint8_t attribute, bool clear) noexcept {
  host::ReinitVideo();
  const uint8_t display = DisplayType();
  if (display == kDisplayColourGraphics) {
    host::Switches().snow_checking = true;
    host::Switches().bios_scrolling = false;
  } else if (display == kDisplayMonoAdapter) {
    host::Switches().mono_mapping = true;
  }
  if (clear) host::SetTextAttribute(attribute);
  for (int i = 0; i < kWindowRecords; ++i) {
    if (g_saved[i] != nullptr) {
      // The size comes from the record, so the release has to precede the reset below.
      const SaveArea area = WindowSaveArea(g_records[i]);
      host::HeapRelease(g_saved[i], static_cast<size_t>(area.rows * area.columns * 2));
    }
    g_records[i] = WindowRecord{};
    g_saved[i] = nullptr;
  }
  g_window_count = 0;
  WindowRecord& base = g_records[0];
  base.top = 1;
  base.left = 1;
  base.height = Byte(host::ScreenRows());
  base.outer_height = 0;
  base.width = Byte(host::ScreenColumns());
  base.fill_attribute = host::TextAttribute();
  base.frame_attribute = host::TextAttribute();
  base.frame_style = kFrameNone;
  base.cursor_column = Byte(host::WhereX());
  base.cursor_row = Byte(host::WhereY());
  base.shadow_type = kNoShadow;
  base.effect = kEffectImmediate;
  host::SetTextWindow(1, 1, host::ScreenColumns(), host::ScreenRows());
  if (clear) host::ClearWindow();
}

int WindowCount() noexcept { return g_window_count; }

const WindowRecord& WindowAt(int index) noexcept { return g_records[std::clamp(index, 0, kMaxWindows)]; }

const WindowRecord& TopWindow() noexcept { return g_records[g_window_count]; }

const host::Cell* SavedArea(int index) noexcept { return g_saved[std::clamp(index, 0, kMaxWindows)]; }

// Covers the box and what is drawn outside it. A box at row 15, column 5, 5 high and 68 wide with
// a right shadow gives 6 rows from row 15 and 70 columns from column 5.
SaveArea WindowSaveArea(const WindowRecord& r) noexcept {
  SaveArea area;
  area.first_row = r.top;
  if (r.shadow_type == kShadowLeft) {
    area.first_column = std::max(r.left - 2, 1);
    area.columns = r.width + 2;
    area.rows = r.height + 1;
  } else if (r.shadow_type == kShadowRight) {
    area.first_column = r.left;
    area.columns = r.width + 2;
    area.rows = r.height + 1;
  } else {
    area.first_column = r.left;
    area.columns = r.width;
    area.rows = r.height;
  }
  if (r.frame_style == kFrameDialog) {
    // A dialog's record holds the inner box; its outer frame starts one row higher and two columns
    // further left and is outer_height rows high. The extra row is for a shadow.
    area.first_row = std::max(area.first_row - 1, 1);
    area.rows = r.outer_height + 1;
    area.first_column = std::max(area.first_column - 2, 1);
    area.columns += 4;
  }
  area.first_row = std::min(area.first_row, host::ScreenRows());
  area.rows = std::min(area.rows, host::ScreenRows());
  area.first_column = std::min(area.first_column, host::ScreenColumns());
  area.columns = std::min(area.columns, host::ScreenColumns());
  return area;
}

// A framed window loses one cell on each side, which keeps text off the frame: column 5 with width
// 68 gives text columns 6 to 71.
void SetTextWindow(const WindowRecord& r) noexcept {
  if (r.frame_style == kFrameNone) {
    host::SetTextWindow(r.left, r.top, r.left + r.width - 1, r.top + r.height - 1);
  } else {
    host::SetTextWindow(r.left + 1, r.top + 1, r.left + r.width - 2, r.top + r.height - 2);
  }
}

void FillArea(int top, int left, int bottom, int right, uint8_t attribute, uint8_t character) noexcept {
  // Writes run on into the next row, so a longer string would spill there.
  right = std::min(right, host::ScreenColumns());
  // A column left of the screen would land on the row above.
  left = std::max(left, 1);
  if (right >= left) {
    const std::string cells(static_cast<size_t>(right - left + 1), static_cast<char>(character));
    for (int row = std::max(top, 1); row <= bottom; ++row) WriteAt(cells, row, left, attribute);
  }
  PlaceCursor(1, 1);
}

void PaintArea(int top, int left, int bottom, int right, uint8_t attribute) noexcept {
  right = std::min(right, host::ScreenColumns());
  left = std::max(left, 1);
  if (right < left) return;
  for (int row = std::max(top, 1); row <= bottom; ++row) host::ChangeAttribute(right - left + 1, row, left, attribute);
}

// Draws nothing below 2 by 2, so the smallest frames of an explosion may not show. Height and
// width include the frame; the fill covers only the inside.
void DrawBox(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
             uint8_t frame_style) noexcept {
  if (height < 2 || width < 2) return;
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  if (frame_style == kFrameNone) {
    FillArea(top, left, bottom, right, fill_attribute, kFillCharacter);
    return;
  }
  // A style outside the table skips the copy and draws with the set already in row 0.
  if (frame_style < kFrameSets) g_frame_table[0] = g_frame_table[frame_style];
  const FrameSet& f = g_frame_table[0];
  const auto run = [](uint8_t c, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(c)); };
  WriteAt(run(f[kTopLeft], 1) + run(f[kTopEdge], width - 2) + run(f[kTopRight], 1), top, left, frame_attribute);
  for (int row = top + 1; row < bottom; ++row) {
    WriteAt(run(f[kLeftEdge], 1), row, left, frame_attribute);
    WriteAt(run(f[kRightEdge], 1), row, right, frame_attribute);
  }
  WriteAt(run(f[kBottomLeft], 1) + run(f[kBottomEdge], width - 2) + run(f[kBottomRight], 1), bottom, left,
          frame_attribute);
  FillArea(top + 1, left + 1, bottom - 1, right - 1, fill_attribute, kFillCharacter);
}

// Each frame covers the smaller one before it, so nothing needs restoring. The 5 by 68 box takes
// nine frames: its height is complete after two, but each side has 34 columns to cover in steps of
// 4.
void ExplodeBox(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
                uint8_t frame_style) noexcept {
  if (height < 1 || width < 1) return;
  InnerBox box = ExplodeStart(top, left, height, width);
  do {
    GrowStep(&box, top, left, height, width);
    DrawBox(box.top, box.left, box.bottom - box.top, box.right - box.left, fill_attribute, frame_attribute,
            frame_style);
    host::Delay(AnimationDelayMs());
  } while (box.left != left || box.right != left + width || box.top != top || box.bottom != top + height);
}

void DrawEdgedBox(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_style,
                  uint8_t effect, uint8_t edge) noexcept {
  const uint8_t frame_attribute = SetColour(0, fill_attribute, 0);
  if (effect == kEffectImmediate) {
    DrawBox(top, left, height, width, fill_attribute, frame_attribute, frame_style);
  } else {
    ExplodeBox(top, left, height, width, fill_attribute, frame_attribute, frame_style);
  }
  const uint8_t lit = SetColour(15, fill_attribute, 0);
  // Recolours two sides of the finished frame, so it must follow the drawing. The top right corner
  // stays unlit when raised and the bottom left one when sunken.
  if (edge == kEdgeRaised) {
    host::ChangeAttribute(width - 1, top, left, lit);
    for (int row = top; row < top + height; ++row) host::ChangeAttribute(1, row, left, lit);
  } else if (edge == kEdgeSunken) {
    host::ChangeAttribute(width - 1, top + height - 1, left + 1, lit);
    for (int row = top; row < top + height; ++row) host::ChangeAttribute(1, row, left + width - 1, lit);
  }
}

// Changes attributes only, so the characters under the shadow remain. A box at row 15, column 5, 5
// high and 68 wide on 80 columns gets its right shadow on columns 73 to 74 of rows 16 to 19 and
// columns 7 to 74 of row 20.
void DrawShadow(int top, int left, int height, int width, uint8_t shadow_attribute, uint8_t shadow_type) noexcept {
  if (shadow_type != kShadowRight && shadow_type != kShadowLeft) return;
  uint8_t a = shadow_attribute;
  // A shadow falling on a background of its own colour would not show.
  if (AttributeAt(top + height + 1, left) == a) a = a > 7 ? 7 : 8;
  if (shadow_type == kShadowRight) {
    const int x = left + width < host::ScreenColumns() - 1 ? 1 : 0;
    PaintArea(top + 1, left + width, top + height - 1, left + width + x, a);
    PaintArea(top + height, left + 2, top + height, left + width + x, a);
  } else {
    const int l = left > 3 ? 2 : 1;
    PaintArea(top + 1, left - l, top + height - 1, left - 1, a);
    PaintArea(top + height, left - l, top + height, left + width - 2, a);
  }
}

namespace {

// A full stack refuses the open with the window-limit message; otherwise
// the cursor of the window on top is kept for its return.
bool StackHasRoom() {
  if (g_window_count == kMaxWindows) {
    host::ConsoleWrite(kTooManyWindows);
    return false;
  }
  KeepTopCursor();
  return true;
}

// Puts a new record on the stack (sizes at least 1) and answers it.
WindowRecord& PushWindow(int top, int left, int height, int width, int outer_height, uint8_t fill_attribute,
                         uint8_t frame_attribute, uint8_t frame_style, uint8_t shadow_type, uint8_t effect) {
  // The count goes up first, so callers can use it as the index of the new record.
  ++g_window_count;
  WindowRecord& r = g_records[g_window_count];
  r = WindowRecord{};
  r.top = Byte(std::max(top, 1));
  r.left = Byte(std::max(left, 1));
  r.height = Byte(std::max(height, 1));
  r.width = Byte(std::max(width, 1));
  r.outer_height = Byte(outer_height);
  r.fill_attribute = fill_attribute;
  r.frame_attribute = frame_attribute;
  r.frame_style = frame_style;
  r.shadow_type = shadow_type;
  r.effect = effect;
  return r;
}

}  // namespace

bool OpenWindow(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
                uint8_t frame_style, uint8_t shadow_type, uint8_t effect) noexcept {
  if (!StackHasRoom()) return false;
  WindowRecord& r = PushWindow(top, left, height, width, height, fill_attribute, frame_attribute, frame_style,
                               shadow_type, effect);
  const uint16_t shape = SaveAndHideCursor();
  // Has to come after the record is filled, which gives the rectangle, and before the box is drawn
  // over it.
  SaveWindowArea(g_window_count);
  if (effect == kEffectExplode) {
    ExplodeBox(r.top, r.left, r.height, r.width, fill_attribute, frame_attribute, frame_style);
  } else {
    DrawBox(r.top, r.left, r.height, r.width, fill_attribute, frame_attribute, frame_style);
  }
  DrawShadow(r.top, r.left, r.height, r.width, kShadowAttribute, shadow_type);
  SetTextWindow(r);
  PlaceCursor(1, 1);
  SetCursorShape(shape);
  return true;
}

// Opens a blank window with the wanted effect and then draws the frame at once, so an explosion
// shows the frame only at its end. DrawEdgedBox derives the frame's colour itself; frame_attribute
// goes into the record and shows when Implode shrinks the window.
bool OpenFramedWindow(int top, int left, int height, int width, uint8_t fill_attribute, uint8_t frame_attribute,
                      uint8_t frame_style, uint8_t shadow_type, uint8_t effect, uint8_t edge) noexcept {
  if (frame_style < 2 || frame_style > 4) frame_style = kFrameSingle;
  if (!OpenWindow(top, left, height, width, fill_attribute, frame_attribute, kFrameNone, shadow_type, effect)) {
    return false;
  }
  WindowRecord& r = g_records[g_window_count];
  DrawEdgedBox(r.top, r.left, r.height, r.width, fill_attribute, frame_style, kEffectImmediate, edge);
  // OpenWindow set the text window for a box without a frame, so it is set again once the record
  // has its real style.
  r.frame_style = frame_style;
  SetTextWindow(r);
  return true;
}

// The position and height describe the inner box. Arguments 1, 1, 25, 80 and outer height 25 on an
// 80 by 25 screen become row 2, column 3, 23 high and 76 wide, with an outer frame that fills the
// screen.
bool OpenDialogWindow(int16_t top, int16_t left, int16_t height, int16_t width, int16_t outer_height,
                      uint8_t attribute, uint8_t shadow_type, uint8_t effect) noexcept {
  if (!StackHasRoom()) return false;
  int t = std::max<int>(top, 2);
  int l = std::max<int>(left, 3);
  int h = std::min<int>(height, host::ScreenRows() - 2);
  int w = std::min<int>(width, host::ScreenColumns() - 4);
  int outer = outer_height;
  if (outer <= h) outer = h + 2;
  while (outer + t - 2 > host::ScreenRows()) --outer;
  // Fitting the outer frame to the screen may have made it shorter than the inner box. Row 10,
  // height 20 and outer height 22 on 25 rows cut the outer height to 17 and the inner one to 15.
  if (outer <= h) h = outer - 2;
  WindowRecord& r = PushWindow(t, l, h, w, outer, attribute, attribute, kFrameDialog, shadow_type, effect);
  SaveWindowArea(g_window_count);
  const uint16_t shape = SaveAndHideCursor();
  DrawEdgedBox(r.top - 1, r.left - 2, outer, r.width + 4, attribute, kFrameSingle, effect, kEdgeRaised);
  DrawEdgedBox(r.top, r.left, r.height, r.width, attribute, kFrameSingle, kEffectImmediate, kEdgeSunken);
  DrawShadow(r.top - 1, r.left - 2, outer, r.width + 4, kShadowAttribute, shadow_type);
  SetTextWindow(r);
  PlaceCursor(1, 1);
  SetCursorShape(shape);
  return true;
}

void CloseWindow() noexcept {
  if (g_window_count == 0) return;
  const uint16_t shape = SaveAndHideCursor();
  // The implosion draws on the saved copy, so it must come before the restore that releases it.
  if (g_records[g_window_count].effect == kEffectExplode) Implode(g_window_count);
  RestoreWindowArea(g_window_count, true);
  g_saved[g_window_count] = nullptr;
  --g_window_count;
  const WindowRecord& below = g_records[g_window_count];
  SetTextWindow(below);
  // The saved position is window-relative but is used as a screen position.
  PlaceCursor(below.cursor_row, below.cursor_column);
  SetCursorShape(shape);
}

void CloseWindowNow() noexcept {
  // Changing the effect in the record is enough to skip Implode; the saved area does not depend on
  // it.
  if (g_window_count > 0) g_records[g_window_count].effect = kEffectImmediate;
  CloseWindow();
}

void CloseAllWindows() noexcept {
  while (g_window_count > 0) CloseWindow();
}

void CloseAllWindowsNow() noexcept {
  while (g_window_count > 0) CloseWindowNow();
}

void WindowTitleShifted(uint8_t place, uint8_t alignment, uint8_t shift, uint8_t attribute,
                        std::string_view text) noexcept {
  const WindowRecord& r = g_records[g_window_count];
  int row = place == kTitleBottom ? r.top + r.height - 1 : r.top;
  // Shift 1 puts a dialog's title on its outer frame, one row above the inner box in the record.
  if (shift == 1) --row;
  if (shift == 2) ++row;
  const int inset = r.frame_style != kFrameNone ? 2 : 0;
  const int length = static_cast<int>(text.size());
  int column;
  if (alignment == kAlignLeft) {
    column = r.left + inset;
  } else if (alignment == kAlignRight) {
    column = r.left + r.width - length - inset - 1;
  } else {
    // Left 3, width 76 and 26 characters give 3 + 1 + (76 - 27) / 2 = 28, which leaves 25 columns
    // free on either side.
    column = r.left + 1 + (r.width - (length + 1)) / 2;
  }
  WriteAt(text, row, column, attribute);
}

void WindowTitle(uint8_t place, uint8_t alignment, uint8_t attribute, std::string_view text) noexcept {
  WindowTitleShifted(place, alignment, 0, attribute, text);
}

}  // namespace ui
