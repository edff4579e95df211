/*
 * Converts between screen cells and text pictures, and gives the ui tests their common setup.
 * RectMatches turns the expected glyph lines into code-page-437 bytes through GlyphBytes, compares
 * them with the cells, and on a mismatch prints the real cells through Picture in the same form.
 * Rows and columns start at 1 throughout. UiTest installs the fake presenter, clock and keyboard
 * before each test and removes them afterwards.
 */
#include "tests/ui/screen_text.h"

#include "host/cp437.h"
#include "ui/windows.h"

namespace ui_test {

std::vector<uint8_t> GlyphBytes(std::string_view utf8) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // Keeps the payload bits of the lead byte: 0x1F for two-byte forms, 0x0F for three. The box
    // corner E2 94 8C starts with 2 and grows to 0x250C, which is byte 0xDA.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    const int byte = host::CodePointToCp437(cp);
    // A glyph outside the code page becomes '?', which keeps one byte per glyph for the width
    // check.
    bytes.push_back(byte < 0 ? '?' : static_cast<uint8_t>(byte));
  }
  return bytes;
}

std::string Picture(const host::Cell* cells, int top, int left, int rows, int columns, const Legend& legend) {
  std::string out;
  for (int r = top; r < top + rows; ++r) {
    std::string glyphs;
    std::string keys;
    for (int c = left; c < left + columns; ++c) {
      const host::Cell cell = cells[(r - 1) * host::kScreenColumns + (c - 1)];
      const char32_t cp = host::Cp437Glyph(host::CellCharacter(cell));
      if (cp < 0x80) {
        glyphs += static_cast<char>(cp);
      } else if (cp < 0x800) {
        glyphs += static_cast<char>(0xC0 | (cp >> 6));
        glyphs += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        glyphs += static_cast<char>(0xE0 | (cp >> 12));
        glyphs += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        glyphs += static_cast<char>(0x80 | (cp & 0x3F));
      }
      char key = '?';
      // The search does not stop at a match, so if two keys share an attribute the later one in
      // map order is printed.
      for (const auto& [k, a] : legend) {
        if (a == host::CellAttribute(cell)) key = k;
      }
      keys += key;
    }
    out += "  \"" + glyphs + "\",\n  \"" + keys + "\",\n";
  }
  return out;
}

::testing::AssertionResult RectMatches(const host::Cell* cells, int top, int left,
                                       std::initializer_list<std::string_view> picture, const Legend& legend) {
  const std::vector<std::string_view> lines(picture);
  if (lines.size() % 2 != 0) return ::testing::AssertionFailure() << "picture needs pairs of lines";
  const int rows = static_cast<int>(lines.size() / 2);
  // The width comes from the key line, where one byte is one cell. A glyph line can have more
  // bytes than cells.
  const int columns = static_cast<int>(lines[1].size());
  bool same = true;
  for (int i = 0; i < rows && same; ++i) {
    const std::vector<uint8_t> glyphs = GlyphBytes(lines[2 * i]);
    const std::string_view keys = lines[2 * i + 1];
    // A miscounted row is reported as an error in the picture, not as a difference on the screen.
    if (static_cast<int>(glyphs.size()) != columns || static_cast<int>(keys.size()) != columns) {
      return ::testing::AssertionFailure() << "picture row " << i << " has the wrong width";
    }
    for (int c = 0; c < columns; ++c) {
      const host::Cell cell = cells[(top + i - 1) * host::kScreenColumns + (left + c - 1)];
      const auto it = legend.find(keys[static_cast<size_t>(c)]);
      if (it == legend.end()) return ::testing::AssertionFailure() << "key not in legend: " << keys[c];
      if (host::CellCharacter(cell) != glyphs[static_cast<size_t>(c)] || host::CellAttribute(cell) != it->second) {
        same = false;
      }
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen at row " << top << ", column " << left << " is\n"
                                       << Picture(cells, top, left, rows, columns, legend);
}

::testing::AssertionResult ScreenMatches(int top, int left, std::initializer_list<std::string_view> picture,
                                         const Legend& legend) {
  return RectMatches(host::VideoBuffer(), top, left, picture, legend);
}

void FillScreen(uint8_t character, uint8_t attribute) {
  host::Cell* cells = host::VideoBuffer();
  // Covers the current number of cells, so a 50-row screen is filled as well.
  for (int i = 0; i < host::ScreenCellCount(); ++i) cells[i] = host::MakeCell(character, attribute);
}

void RecordingPresenter::Present(const host::Cell* cells, int rows, int columns, const host::PresentedCursor& cursor,
                                 bool blink) noexcept {
  NullPresenter::Present(cells, rows, columns, cursor, blink);
  // Copies the cells, because the caller's buffer goes on changing after the frame is shown.
  frames_.emplace_back(cells, cells + rows * columns);
}

// The fakes go in first, so that the video and window setup already runs against them.
void UiTest::SetUp() {
  host::SetPresenter(&presenter_);
  host::SetClock(&clock_);
  host::SetKeySource(&keys_);
  host::ResetVideo();
  host::ClearToneRecord();
  ui::InitWindows(host::kNeutralAttribute, false);
}

// Windows are closed while the fakes are still installed. The pointers are then cleared because
// the objects behind them are members that end with the fixture, and the heap limit is lifted so
// that it cannot reach the next test.
void UiTest::TearDown() {
  ui::CloseAllWindowsNow();
  host::SetHeapBudget(SIZE_MAX);
  host::SetKeySource(nullptr);
  host::SetClock(nullptr);
  host::SetPresenter(nullptr);
  host::ResetVideo();
}

// The surface gets its 50 rows before the tall screen is requested, and the windows are set up
// again after the change.
void UiTest::UseTallScreen() {
  presenter_.SetSize(50, 80);
  host::SetTallScreenWanted(true);
  ui::InitWindows(host::kNeutralAttribute, false);
}

}  // namespace ui_test
