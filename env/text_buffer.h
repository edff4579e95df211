// Text buffers: one snippet's text in the text memory block, described with
// the window, colours and editing modes of a text view, and saved to a file.
//
// The text is a run of bytes whose lines end in CR LF; its end is marked by a
// byte 26 (the DOS end-of-file character). The update run fills the view
// fields but never shows the view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace env {

constexpr uint8_t kEndMarker = 26;
constexpr int16_t kDefaultTextLimit = 32767;
constexpr uint8_t kMaxTextWidth = 127;

struct TextBuffer {
  // Screen window of the text view.
  uint8_t left_column = 0;
  uint8_t top_row = 0;
  uint8_t right_column = 0;
  uint8_t bottom_row = 0;
  uint8_t* text = nullptr;  // the memory block; not owned
  uint32_t capacity = 0;    // bytes of the memory block
  int16_t limit = kDefaultTextLimit;
  uint32_t text_length = 1;  // 1-based position of the end marker: text bytes + 1
  uint32_t line_count = 1;   // CR LF pairs before the end marker, plus one
  // The first line shown, two further view positions, and the cursor line.
  uint16_t first_line = 1;
  uint16_t view_position2 = 1;
  uint16_t cursor_line = 1;
  uint16_t view_position4 = 1;
  uint8_t cursor_column = 1;
  uint8_t horizontal_offset = 0;  // columns scrolled off to the left
  uint16_t mark_start = 1;
  uint16_t mark_end = 1;
  uint8_t text_attribute = 0;
  uint8_t control_attribute = 0;  // control characters shown as code + 64
  bool insert = false;
  bool indent = false;
  bool word_wrap = false;
  bool modified = false;  // the text differs from its file
  uint8_t view_setting = 0;
  uint8_t text_width = 0;  // columns of the view
  uint16_t reserved = 0;
};

// The view settings InitTextBuffer stores.
struct TextView {
  uint8_t left_column = 0;
  uint8_t top_row = 0;
  uint8_t right_column = 0;
  uint8_t bottom_row = 0;
  uint8_t text_attribute = 0;
  uint8_t control_attribute = 0;
  bool insert = false;
  bool indent = false;
  bool word_wrap = false;
  uint8_t view_setting = 0;
  uint16_t reserved = 0;
  uint8_t text_width = 0;  // 0: right - left + 1; else at most 127
  int16_t limit = 0;       // 0 or less: 32767
};

// Binds block (capacity bytes) to *buffer and measures the text up to the
// first byte 26 within capacity: text length and line count. No byte 26 in
// the block, or one in its first byte, gives an empty text, and the first
// byte of the block becomes 26. Resets the view positions, the cursor column,
// the horizontal offset and the modified flag.
// REQUIRES: capacity >= 1.
void MeasureText(TextBuffer* buffer, uint32_t capacity, uint8_t* block) noexcept;

// As MeasureText, but the text is the first text_bytes bytes of the block,
// whatever they hold: a byte 26 inside them does not end the text. The end
// marker follows them (written at offset text_bytes) unless their last byte
// already is 26, which then is the marker.
// REQUIRES: text_bytes < capacity.
void MeasureCollectedText(TextBuffer* buffer, uint32_t capacity, uint8_t* block,
                          uint32_t text_bytes) noexcept;

// Stores the view settings, then measures the text: with collected_bytes as
// MeasureCollectedText (the snippet that goes on to be installed is every byte
// the extraction delivered), without it as MeasureText.
void InitTextBuffer(TextBuffer* buffer, const TextView& view, uint32_t capacity,
                    uint8_t* block, std::optional<uint32_t> collected_bytes) noexcept;

// Result codes of SaveTextBuffer.
enum SaveResult : uint8_t {
  kSaved = 0,
  kSaveNotCreated = 6,
  kSaveWriteFailed = 7,  // the write failed or was short; the file may be partly written
  kSaveNotClosed = 8,
};

// Writes the text and its end marker (text_length bytes) to file_name,
// replacing an existing file; with backup set, MakeBackup(file_name) first.
// Clears the modified flag on success.
SaveResult SaveTextBuffer(TextBuffer* buffer, const std::string& file_name, bool backup) noexcept;

// Renames an existing file_name to the same name with the extension "BAK",
// replacing an older backup. Errors of the delete and the rename are ignored
// (the save that follows then replaces the old file).
void MakeBackup(const std::string& file_name) noexcept;

}  // namespace env
