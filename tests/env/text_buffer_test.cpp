/*
 * Checks how a block of bytes becomes a text buffer and how that text is saved. Measuring sets the
 * length, which includes the closing byte 26, and the line count; saving then writes exactly that
 * length. One measure stops at the first marker, while the other relies on a count of delivered
 * bytes and keeps earlier markers as text. The buffer points into the caller's block, so the block
 * must stay alive and must not be resized while the buffer is in use.
 */
#include "env/text_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_system.h"
#include "tests/env/temp_dir.h"

namespace {

using env::TextBuffer;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(MeasureText, LengthAndLinesUpToTheFirstEndMarker) {
  struct Case {
    std::string block;
    uint32_t capacity;
    uint32_t length;
    uint32_t lines;
  };
  // The length includes the marker and the lines are the CR LF pairs before it plus one: AB, CR
  // LF, C and the marker make 6 bytes and 2 lines. Some literals are split after the marker
  // because a hex escape would swallow a following A to F as further digits.
  const Case kCases[] = {
      {"\x1a" "ABC", 4, 1, 1},
      {"ABCD", 4, 1, 1},  // no marker: treated as empty
      {"AB\r\nC\x1a", 6, 6, 2},
      {"\r\n\r\n\x1a\r\n", 7, 5, 3},
      {"A\r\x1a\n", 4, 3, 1},  // a CR LF broken by the marker is no line end
      {"A\r\n\x1a", 4, 4, 2},
      {"ABC\x1a", 3, 1, 1},  // the marker lies beyond the capacity
      {"A\x1a" "B\x1a", 4, 2, 1},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> block = Bytes(c.block);
    TextBuffer buffer;
    // Stale values are planted so that the checks below prove that measuring resets them.
    buffer.modified = true;
    buffer.cursor_line = 9;
    buffer.horizontal_offset = 4;
    env::MeasureText(&buffer, c.capacity, block.data());
    EXPECT_EQ(buffer.text_length, c.length) << c.block;
    EXPECT_EQ(buffer.line_count, c.lines) << c.block;
    // For a block without a marker this means that the block itself is changed: ABCD gets length
    // 1, so its first byte must now be the marker.
    EXPECT_EQ(block[buffer.text_length - 1], env::kEndMarker) << c.block;
    EXPECT_EQ(buffer.text, block.data());
    EXPECT_EQ(buffer.capacity, c.capacity);
    EXPECT_FALSE(buffer.modified);
    EXPECT_EQ(buffer.cursor_line, 1);
    EXPECT_EQ(buffer.horizontal_offset, 0);
  }
}

TEST(MeasureCollectedText, EveryDeliveredByteCounts) {
  struct Case {
    std::string collected;
    uint32_t length;
    uint32_t lines;
  };
  // A marker is added unless the last delivered byte already is one. AB, 26, CD, CR LF, E are 8
  // bytes and become 9, while AB, 26 stays at 3.
  const Case kCases[] = {
      {"", 1, 1},
      {"AB\r\nC", 6, 2},
      {"AB\x1a" "CD\r\nE", 9, 2},  // an early byte 26 does not cut the text
      {"AB\x1a", 3, 1},            // a final byte 26 is the marker itself
      {"\x1a", 1, 1},
      {"\x1a\x1a", 2, 1},
  };
  for (const Case& c : kCases) {
    // Larger than any of the texts, since the marker may be written one byte past the collected
    // ones.
    std::vector<uint8_t> block(64, 0);
    std::copy(c.collected.begin(), c.collected.end(), block.begin());
    TextBuffer buffer;
    env::MeasureCollectedText(&buffer, 64, block.data(), static_cast<uint32_t>(c.collected.size()));
    EXPECT_EQ(buffer.text_length, c.length) << c.collected;
    EXPECT_EQ(buffer.line_count, c.lines) << c.collected;
    EXPECT_EQ(block[buffer.text_length - 1], env::kEndMarker) << c.collected;
    // Leaves out the closing marker, whether delivered or added: for AB, 26 it is min(3, 2) = 2,
    // for AB, CR LF, C it is min(5, 5) = 5.
    const size_t kept = std::min<size_t>(c.collected.size(), buffer.text_length - 1);
    EXPECT_EQ(std::string(block.begin(), block.begin() + kept), c.collected.substr(0, kept));
  }
}

TEST(InitTextBuffer, StoresTheViewAndMeasures) {
  // The length is passed explicitly because the string would otherwise end at its first zero byte.
  std::vector<uint8_t> block = Bytes(std::string("X\x1aYZ\0\0\0\0", 8));
  env::TextView view;
  view.left_column = 2;
  view.top_row = 8;
  view.right_column = 79;
  view.bottom_row = 20;
  view.text_attribute = 63;
  view.control_attribute = 62;
  view.insert = view.indent = view.word_wrap = true;
  view.view_setting = 8;

  TextBuffer buffer;
  // Without a collected count the text ends at the first marker: X and the marker give length 2.
  env::InitTextBuffer(&buffer, view, 8, block.data(), std::nullopt);
  EXPECT_EQ(buffer.text_width, 78);  // right - left + 1
  EXPECT_EQ(buffer.limit, env::kDefaultTextLimit);
  EXPECT_EQ(buffer.text_length, 2u);
  EXPECT_EQ(buffer.text_attribute, 63);
  EXPECT_EQ(buffer.control_attribute, 62);
  EXPECT_TRUE(buffer.insert && buffer.indent && buffer.word_wrap);
  EXPECT_EQ(buffer.view_setting, 8);
  EXPECT_EQ(buffer.top_row, 8);

  view.text_width = 200;
  view.limit = 100;
  // The same block with a count of 4 keeps the marker in second place as text and puts a new one
  // at index 4, giving length 5. The width of 200 is cut to the maximum, while the limit is taken
  // as given.
  env::InitTextBuffer(&buffer, view, 8, block.data(), 4u);
  EXPECT_EQ(buffer.text_width, env::kMaxTextWidth);
  EXPECT_EQ(buffer.limit, 100);
  EXPECT_EQ(buffer.text_length, 5u);  // all four collected bytes, then the marker
}

class TextBufferFileTest : public ::testing::Test {
 protected:
  // Takes a pointer because the returned buffer refers to the vector's own bytes. The modified
  // flag is set after measuring, which would clear it.
  TextBuffer BufferOver(std::vector<uint8_t>* block) {
    TextBuffer buffer;
    env::MeasureText(&buffer, static_cast<uint32_t>(block->size()), block->data());
    buffer.modified = true;
    return buffer;
  }
  env_test::TempDir dir_;
};

TEST_F(TextBufferFileTest, SavesTheTextWithItsEndMarker) {
  // The bytes after the marker lie in the block but outside the measured length, so they must not
  // reach the file.
  std::vector<uint8_t> block = Bytes("AB\r\nC\x1a" "garbage");
  TextBuffer buffer = BufferOver(&block);
  EXPECT_EQ(env::SaveTextBuffer(&buffer, dir_.Path("0001.PAS"), false), env::kSaved);
  EXPECT_EQ(dir_.Read("0001.PAS"), "AB\r\nC\x1a");
  EXPECT_FALSE(buffer.modified);

  std::vector<uint8_t> empty = Bytes("\x1a" "old");
  TextBuffer nothing = BufferOver(&empty);
  EXPECT_EQ(env::SaveTextBuffer(&nothing, dir_.Path("0001.PAS"), false), env::kSaved);
  // The file held six bytes from the first save, so a single byte here shows that saving replaces
  // the old contents.
  EXPECT_EQ(dir_.Read("0001.PAS"), "\x1a");
  EXPECT_FALSE(dir_.Exists("0001.BAK"));
}

TEST_F(TextBufferFileTest, BackupKeepsThePreviousVersion) {
  dir_.Write("0007.PAS", "old");
  dir_.Write("0007.BAK", "older");
  std::vector<uint8_t> block = Bytes("new\x1a");
  TextBuffer buffer = BufferOver(&block);
  // The existing file becomes the backup, and the older backup has to give way to it.
  EXPECT_EQ(env::SaveTextBuffer(&buffer, dir_.Path("0007.PAS"), true), env::kSaved);
  EXPECT_EQ(dir_.Read("0007.PAS"), "new\x1a");
  EXPECT_EQ(dir_.Read("0007.BAK"), "old");

  // A name without an extension gets one; a missing file makes no backup.
  dir_.Write("NOTES", "text");
  env::MakeBackup(dir_.Path("NOTES"));
  EXPECT_EQ(dir_.Read("NOTES.BAK"), "text");
  // The file is moved, not copied: until a save creates it again, nothing exists under the old
  // name.
  EXPECT_FALSE(dir_.Exists("NOTES"));
  env::MakeBackup(dir_.Path("MISSING.TXT"));
  EXPECT_FALSE(dir_.Exists("MISSING.BAK"));
}

TEST_F(TextBufferFileTest, FailuresGiveTheirCodes) {
  struct Case {
    host::FsCall call;
    env::SaveResult result;
  };
  const Case kCases[] = {
      {host::FsCall::Create, env::kSaveNotCreated},
      {host::FsCall::Write, env::kSaveWriteFailed},
      {host::FsCall::Close, env::kSaveNotClosed},
  };
  for (const Case& c : kCases) {
    // A new faulty layer for each case, so that the first call counts from the start and just one
    // kind of call fails.
    host::FaultFileSystem faulty(host::RealFs());
    host::ScopedFs scoped(faulty);
    faulty.FailNth(c.call, 1, host::kDosAccessDenied);
    std::vector<uint8_t> block = Bytes("AB\x1a");
    TextBuffer buffer = BufferOver(&block);
    EXPECT_EQ(env::SaveTextBuffer(&buffer, dir_.Path("0002.PAS"), false), c.result);
    // After a failed save the text must still count as changed, or an editor could drop it as
    // already stored.
    EXPECT_TRUE(buffer.modified);
  }
}

}  // namespace
