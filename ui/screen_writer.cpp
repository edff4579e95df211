/*
 * Writes text to the screen and saves and restores parts of it through the host's cell calls. Rows
 * and columns count from 1; one helper clips them to the screen and turns them into 0-based cell
 * indexes for both saving and restoring, so the two match while the screen size stays the same. A
 * full-screen save lives in a slot with cursor and attribute, a rectangle in a block held by the
 * caller. A null buffer means nothing is saved: after a failed allocation the user is told, and
 * the later restore does nothing.
 */
#include "ui/screen_writer.h"

#include <algorithm>
#include <string>

#include "host/heap.h"
#include "host/sound.h"

namespace ui {

namespace {

constexpr uint16_t kMonoReportedShape = 0x0607;
constexpr uint16_t kMonoNormalShape = 0x0C0D;
constexpr uint16_t kOutOfMemoryToneHz = 220;
constexpr uint32_t kOutOfMemoryToneMs = 200;
constexpr uint32_t kOutOfMemoryPauseMs = 5000;
constexpr std::string_view kOutOfMemoryText = " Out Of Memory !! ";

// The on-screen part of one rectangle row: its first cell index, how many
// cells, and how far into the row copy it starts. Rows and columns off the
// screen are not part of it (count 0).
struct RowSpan {
  int index = 0;
  int count = 0;
  int offset = 0;
};

// Clips to the screen and keeps track of what was cut off at the left. On 80 columns, row 3, left
// -1 and width 10 give index 160, count 8 and offset 2.
RowSpan OnScreenSpan(int row, int left, int width) {
  RowSpan span;
  if (row < 1 || row > host::ScreenRows()) return span;
  const int first = std::max(left, 1);
  const int last = std::min(left + width - 1, host::ScreenColumns());
  if (first > last) return span;
  span.index = (row - 1) * host::ScreenColumns() + (first - 1);
  span.count = last - first + 1;
  span.offset = first - left;
  return span;
}

void SaveRectRows(int left, int top, int right, int bottom, Cell* cells) {
  const int width = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    const RowSpan span = OnScreenSpan(row, left, width);
    // The copy is laid out at the full rectangle width, so cells off the screen keep their place
    // in it but are not written.
    if (span.count > 0) host::CopyFromScreen(span.index, cells + (row - top) * width + span.offset, span.count);
  }
}

void RestoreRectRows(int left, int top, int right, int bottom, const Cell* cells) {
  const int width = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    const RowSpan span = OnScreenSpan(row, left, width);
    if (span.count > 0) host::CopyToScreen(span.index, cells + (row - top) * width + span.offset, span.count);
  }
}

}  // namespace

void InitScreenWriter() noexcept { host::ReinitVideo(); }

uint16_t ScreenBytes() noexcept { return static_cast<uint16_t>(host::ScreenRows() * kRowBytes); }

uint8_t MiddleRow() noexcept { return static_cast<uint8_t>(host::ScreenRows() / 2); }

uint8_t MiddleColumn() noexcept { return static_cast<uint8_t>(host::ScreenColumns() / 2); }

void WriteAt(std::string_view text, int row, int column, uint8_t attribute) noexcept {
  host::WriteDirect(text, row, column, attribute);
}

void WriteMarked(int row, int column, uint8_t first, uint8_t second, std::string_view text) noexcept {
  bool marked = false;
  size_t p;
  // Each "~" switches the attribute and takes no cell, so the column advances only by the text
  // before it. "~O~k" at column 5 puts "O" at 5 in the first attribute and "k" at 6 in the second.
  // An unclosed "~" marks the rest of the text.
  while ((p = text.find('~')) != std::string_view::npos) {
    if (p > 0) host::WriteDirect(text.substr(0, p), row, column, marked ? first : second);
    column += static_cast<int>(p);
    text.remove_prefix(p + 1);
    marked = !marked;
  }
  if (!text.empty()) host::WriteDirect(text, row, column, marked ? first : second);
}

void WriteFlex(int row, int column, uint8_t base, uint8_t alternate, std::string_view text) noexcept {
  const uint8_t attributes[4] = {base, alternate, alternate, base};
  host::WriteFlexible(text, row, column, attributes);
}

void AnimateText(int row, int column, uint8_t attribute, uint32_t delay_ms, std::string_view text) noexcept {
  const int length = static_cast<int>(text.size());
  const int centre = column + length / 2;
  std::string shown;
  // Step k shows the first k/2 characters joined to the last k - k/2, opening from the middle:
  // "READY" at column 10 appears as "Y" at 12, "RY" and "RDY" at 11, then "REDY" and "READY" at
  // 10. Each step covers the one before, so nothing needs erasing. The call blocks for length
  // times the delay.
  for (int k = 1; k <= length; ++k) {
    const int head = k / 2;
    shown.assign(text.substr(0, head));
    shown.append(text.substr(length - (k - head)));
    host::WriteDirect(shown, row, centre - head, attribute);
    host::Delay(delay_ms);
  }
}

uint8_t AttributeAt(int row, int column) noexcept { return host::CellAttribute(host::CellAt(row, column)); }

uint16_t GetCursorShape() noexcept {
  const uint16_t shape = host::GetCursorShape();
  // Only monochrome text mode has this value replaced; other modes return it as reported.
  // SaveAndHideCursor passes the result on as the shape to put back.
  if (shape == kMonoReportedShape && host::VideoMode() == host::kVideoModeMonoText) return kMonoNormalShape;
  return shape;
}

void SetCursorShape(uint16_t shape) noexcept { host::SetCursorShape(shape); }

uint16_t SaveAndHideCursor() noexcept {
  // Read before hiding, or the caller would get the hidden shape to restore.
  const uint16_t shape = GetCursorShape();
  host::HiddenCursor();
  return shape;
}

void ShowNormalCursor() noexcept { host::NormalCursor(); }

void HideCursor() noexcept { host::HiddenCursor(); }

void PlaceCursor(int row, int column) noexcept { host::PlaceCursor(row, column); }

// Blocks for over five seconds and leaves its message on the bottom row; callers go on without a
// buffer.
void ShowOutOfMemory() noexcept {
  host::SpeakerOn(kOutOfMemoryToneHz);
  host::Delay(kOutOfMemoryToneMs);
  host::SpeakerOff();
  host::WriteDirect(kOutOfMemoryText, host::ScreenRows(), 1, host::TextAttribute());
  host::Delay(kOutOfMemoryPauseMs);
}

void SaveScreen(ScreenSaveSlot* slot) noexcept {
  // A slot holds one save at a time, and the earlier one is given up even if the new allocation
  // fails. The buffer must therefore be null or a live block on entry, and the cell count must
  // match it.
  if (slot->buffer != nullptr) host::HeapRelease(slot->buffer, static_cast<size_t>(slot->cells) * 2);
  slot->buffer = nullptr;
  slot->cells = 0;
  const int cells = host::ScreenRows() * kRowCells;
  auto* buffer = static_cast<Cell*>(host::HeapAllocate(static_cast<size_t>(cells) * 2));
  if (buffer == nullptr) {
    ShowOutOfMemory();
    return;
  }
  const host::CursorState cursor = host::GetCursorState();
  slot->cursor = cursor;
  slot->cursor_shape = cursor.shape;
  slot->text_attribute = host::TextAttribute();
  host::CopyFromScreen(0, buffer, cells);
  // Set last, so a slot has a buffer only when its contents are complete.
  slot->buffer = buffer;
  slot->cells = cells;
}

void RestoreScreen(ScreenSaveSlot* slot) noexcept {
  if (slot->buffer == nullptr) return;
  host::CopyToScreen(0, slot->buffer, slot->cells);
  // The size comes from the saved cell count, so the release must precede clearing it. With the
  // buffer then null, a second restore does nothing.
  host::HeapRelease(slot->buffer, static_cast<size_t>(slot->cells) * 2);
  slot->buffer = nullptr;
  slot->cells = 0;
  host::RestoreCursorState(slot->cursor);
  host::SetTextAttribute(slot->text_attribute);
}

int RectBytes(int left, int top, int right, int bottom) noexcept {
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // Columns 10 to 19 and rows 5 to 7 need 10 * 3 * 2 = 60 bytes; an inverted rectangle gives 0,
  // for which SaveRect allocates nothing.
  if (width <= 0 || height <= 0) return 0;
  return width * height * 2;
}

void SaveRect(int left, int top, int right, int bottom, bool reserve, Cell** buffer) noexcept {
  // With reserve set, the old pointer is overwritten without being released, so the caller must
  // have given up its block before. Without it, the existing block is filled again and must be
  // large enough for this rectangle.
  if (reserve) {
    *buffer = nullptr;
    const int bytes = RectBytes(left, top, right, bottom);
    auto* block = bytes > 0 ? static_cast<Cell*>(host::HeapAllocate(static_cast<size_t>(bytes))) : nullptr;
    if (block == nullptr) {
      ShowOutOfMemory();
      return;
    }
    *buffer = block;
  }
  if (*buffer == nullptr) return;
  SaveRectRows(left, top, right, bottom, *buffer);
}

void RestoreRect(int left, int top, int right, int bottom, bool release, Cell** buffer) noexcept {
  if (*buffer == nullptr) return;
  RestoreRectRows(left, top, right, bottom, *buffer);
  if (release) {
    // The size is worked out again from the coordinates, so they must be those the block was
    // reserved with. Without release the block stays and can be restored again.
    host::HeapRelease(*buffer, static_cast<size_t>(RectBytes(left, top, right, bottom)));
    *buffer = nullptr;
  }
}

// Starting at column 1 makes array index and column - 1 agree; cells off the screen leave their
// array entries untouched.
void SaveRow(int row, Cell (&buffer)[kRowCells]) noexcept { SaveRectRows(1, row, kRowCells, row, buffer); }

void RestoreRow(int row, const Cell (&buffer)[kRowCells]) noexcept {
  RestoreRectRows(1, row, kRowCells, row, buffer);
}

}  // namespace ui
