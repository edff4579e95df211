/*
 * Describes a caller's block of text bytes as a TextBuffer and writes it to disk. InitTextBuffer
 * stores the view settings, then hands the block to one of two measuring functions, which reset
 * the positions, settle where the end marker stands and count the lines. The buffer only points
 * into the block, so the block must outlive it. SaveTextBuffer writes from that same memory, using
 * the length the measuring left.
 */
#include "env/text_buffer.h"

#include <algorithm>
#include <cstring>

#include "support/dos_path.h"
#include "host/file_system.h"

namespace env {

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;

void ResetView(TextBuffer* buffer, uint32_t capacity, uint8_t* block) {
  buffer->text = block;
  buffer->capacity = capacity;
  buffer->first_line = 1;
  buffer->view_position2 = 1;
  buffer->cursor_line = 1;
  buffer->view_position4 = 1;
  buffer->mark_start = 1;
  buffer->mark_end = 1;
  buffer->cursor_column = 1;
  buffer->horizontal_offset = 0;
  buffer->modified = false;
}

// 1 + the CR LF pairs that begin within the first length bytes.
uint32_t CountLines(const uint8_t* text, uint32_t length) {
  uint32_t lines = 1;
  // Testing i + 1 rather than length - 1 keeps a zero length from wrapping around. For the bytes
  // A, CR, LF, B the pair at i = 1 gives 2 lines; a lone CR or LF adds none.
  for (uint32_t i = 0; i + 1 < length; ++i) {
    if (text[i] == kCarriageReturn && text[i + 1] == kLineFeed) ++lines;
  }
  return lines;
}

void SetEmpty(TextBuffer* buffer) {
  buffer->text[0] = kEndMarker;
  buffer->text_length = 1;
  buffer->line_count = 1;
}

}  // namespace

void MeasureText(TextBuffer* buffer, uint32_t capacity, uint8_t* block) noexcept {
  ResetView(buffer, capacity, block);
  const auto* marker = static_cast<const uint8_t*>(std::memchr(block, kEndMarker, capacity));
  // Offset 0 stands for both a missing marker and one in the first byte, so both end in SetEmpty.
  // With A, B, 26 the offset is 2 and text_length becomes 3.
  const uint32_t k = marker == nullptr ? 0 : static_cast<uint32_t>(marker - block);
  if (k == 0) {
    SetEmpty(buffer);
    return;
  }
  buffer->text_length = k + 1;
  buffer->line_count = CountLines(block, k);
}

void MeasureCollectedText(TextBuffer* buffer, uint32_t capacity, uint8_t* block,
                          uint32_t text_bytes) noexcept {
  ResetView(buffer, capacity, block);
  uint32_t n = std::min(text_bytes, capacity - 1);
  // Takes off one trailing marker at most: 5 bytes ending in 26 give n = 4, the marker is
  // rewritten at offset 4 and text_length is 5.
  if (n > 0 && block[n - 1] == kEndMarker) --n;
  if (n == 0) {
    SetEmpty(buffer);
    return;
  }
  block[n] = kEndMarker;
  buffer->text_length = n + 1;
  buffer->line_count = CountLines(block, n);
}

void InitTextBuffer(TextBuffer* buffer, const TextView& view, uint32_t capacity,
                    uint8_t* block, std::optional<uint32_t> collected_bytes) noexcept {
  buffer->left_column = view.left_column;
  buffer->top_row = view.top_row;
  buffer->right_column = view.right_column;
  buffer->bottom_row = view.bottom_row;
  buffer->text_attribute = view.text_attribute;
  buffer->control_attribute = view.control_attribute;
  buffer->insert = view.insert;
  buffer->indent = view.indent;
  buffer->word_wrap = view.word_wrap;
  buffer->view_setting = view.view_setting;
  buffer->reserved = view.reserved;
  buffer->text_width = view.text_width == 0
                           ? static_cast<uint8_t>(view.right_column - view.left_column + 1)
                           : std::min(view.text_width, kMaxTextWidth);
  buffer->limit = view.limit <= 0 ? kDefaultTextLimit : view.limit;
  if (collected_bytes) {
    MeasureCollectedText(buffer, capacity, block, *collected_bytes);
  } else {
    MeasureText(buffer, capacity, block);
  }
}

SaveResult SaveTextBuffer(TextBuffer* buffer, const std::string& file_name, bool backup) noexcept {
  if (backup) MakeBackup(file_name);
  host::FileSystem& fs = host::Fs();
  host::Handle h = host::kNoHandle;
  if (fs.Create(file_name, &h) != host::kDosOk) {
    if (h != host::kNoHandle) fs.Close(h);
    return kSaveNotCreated;
  }
  const host::IoResult r = fs.Write(h, buffer->text, buffer->text_length);
  // A write can fall short without an error code, so the byte count is compared too.
  if (r.error != host::kDosOk || r.bytes != buffer->text_length) {
    fs.Close(h);
    return kSaveWriteFailed;
  }
  if (fs.Close(h) != host::kDosOk) return kSaveNotClosed;
  // Reached only after a successful close, so a failed save leaves the flag as it was.
  buffer->modified = false;
  return kSaved;
}

void MakeBackup(const std::string& file_name) noexcept {
  host::FileSystem& fs = host::Fs();
  host::Handle h = host::kNoHandle;
  // Opening for reading serves as the test for existence; the handle is closed before the rename.
  if (fs.Open(file_name, host::OpenMode::Read, &h) != host::kDosOk) return;
  fs.Close(h);
  const std::string backup_name = support::WithExtension(file_name, "BAK");
  host::Handle old = host::kNoHandle;
  if (fs.Open(backup_name, host::OpenMode::Read, &old) == host::kDosOk) {
    fs.Close(old);
    fs.Remove(backup_name);
  }
  fs.Rename(file_name, backup_name);
}

}  // namespace env
