// Screens written as text for the ui tests: each row of an expected picture is
// a line of characters (code-page-437 glyphs in their Unicode forms) and a
// line of attribute keys, one key per cell, looked up in a legend.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "host/heap.h"
#include "host/keyboard.h"
#include "host/presenter.h"
#include "host/screen.h"
#include "host/sound.h"

namespace ui_test {

using Legend = std::map<char, uint8_t>;

// The code-page-437 bytes of a line of glyphs.
std::vector<uint8_t> GlyphBytes(std::string_view utf8);

// The rectangle of `cells` (rows x 80) starting at (top, left) as picture
// lines, attributes shown through the legend ('?' for one it lacks).
std::string Picture(const host::Cell* cells, int top, int left, int rows, int columns, const Legend& legend);

// Compares the rectangle at (top, left) of `cells` with the picture: pairs
// of lines, glyphs then attribute keys.
::testing::AssertionResult RectMatches(const host::Cell* cells, int top, int left,
                                       std::initializer_list<std::string_view> picture, const Legend& legend);

// The same against the live video buffer.
::testing::AssertionResult ScreenMatches(int top, int left, std::initializer_list<std::string_view> picture,
                                         const Legend& legend);

// Fills the whole screen with one character and attribute.
void FillScreen(uint8_t character, uint8_t attribute);

// A presenter that keeps a copy of every picture it is given, as the
// terminal presenter would draw it.
class RecordingPresenter : public host::NullPresenter {
 public:
  void Present(const host::Cell* cells, int rows, int columns, const host::PresentedCursor& cursor,
               bool blink) noexcept override;
  const std::vector<std::vector<host::Cell>>& frames() const { return frames_; }
  void Forget() { frames_.clear(); }

 private:
  std::vector<std::vector<host::Cell>> frames_;
};

// Every ui test runs on a fresh 80 x 25 screen with a recording presenter, a
// fake clock and a scripted keyboard.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Switches to 50 rows (the presenter's surface has 50).
  void UseTallScreen();

  RecordingPresenter presenter_;
  host::FakeClock clock_;
  host::ScriptedKeyboard keys_;
};

}  // namespace ui_test
