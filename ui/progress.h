// The progress bar with its percentage scale, the centred status box that
// announces a running step, and buttons: flat ones with a half-block shadow,
// boxed ones with a raised frame, and the short pressed look after a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// Settings.
constexpr uint32_t kButtonDelayMs = 250;
constexpr uint8_t kBarCharacter = 0xB1;
constexpr uint8_t kBarColour = 15;
constexpr bool kStatusAnimation = true;
constexpr uint32_t kStatusAnimationDelayMs = 10;

constexpr uint8_t kRemainingBarCharacter = 0xDB;
constexpr uint8_t kShadowTopCharacter = 0xDF;     // upper half block
constexpr uint8_t kShadowBottomCharacter = 0xDC;  // lower half block

// Draws the bar of `width` cells at (row, column): the completed share of
// value / maximum in kBarCharacter and the attribute, the rest as solid
// blocks in the attribute with a bright white foreground. The value is
// limited to the maximum, both are raised to at least 1, and the rounded
// percentage (0-100) goes to *state. For values of 1 or less the scale
// ("0%", full stops, "50%" in the middle, "100%") is written first on the
// row below; a bar narrower than 6 gets "0%100%" cut to its width.
void DrawProgressBar(int32_t row, int32_t column, int32_t width, int32_t attribute, int32_t value, int32_t maximum,
                     int32_t* state) noexcept;

// The scale line DrawProgressBar writes under a bar of `width` cells.
std::string ProgressScale(int width);

// Opens a centred 3-row framed window (single frame, right shadow,
// exploding, sunken edges) around the text, unfolds the text into it and
// writes it blinking (while blinking is on). The caller closes the window.
void ShowStatusBox(uint8_t fill_attribute, uint8_t frame_attribute, uint8_t text_attribute,
                   std::string_view text) noexcept;

constexpr uint8_t kButtonFlat = 0;
constexpr uint8_t kButtonBoxed = 1;
constexpr uint8_t kShadowSideLeft = 7;  // any other value: shadow to the right

struct ButtonRecord {
  uint8_t row = 0;  // text row; the box's top for the boxed style
  uint8_t column = 0;
  uint8_t first_attribute = 0;
  uint8_t second_attribute = 0;
  uint8_t visible_length = 0;  // text length less its "~"
  uint8_t shadow_side = 0;
  uint8_t style = 0;  // kButtonFlat, kButtonBoxed, others draw nothing
  std::string text;   // with "~" markup
};

// Fills *record; draws the button when `draw` is set.
void MakeButton(ButtonRecord* record, uint8_t row, uint8_t column, uint8_t first_attribute, uint8_t second_attribute,
                uint8_t style, std::string_view text, uint8_t shadow_side, bool draw) noexcept;

// Flat: the text ("~" parts in the first attribute, the rest in the second)
// with a half-block shadow in the background colour of the cell below it.
// Boxed: a raised 3-row box of visible length + 4 columns in the second
// attribute, the text on its middle row two columns in (unmarked text in the
// first attribute, "~" parts in the second).
void DrawButton(const ButtonRecord& record) noexcept;

// Shows a boxed button sunken for kButtonDelayMs, then puts its three rows
// back as they were.
void PressButton(const ButtonRecord& record) noexcept;

// A flat button whose text switches to the alternate attribute with control
// characters 1 and 2; its shadow takes its colour from the background of
// `background_source`.
void DrawFlexButton(uint8_t row, uint8_t column, uint8_t text_attribute, uint8_t background_source,
                    uint8_t alternate_attribute, std::string_view text) noexcept;

}  // namespace ui
