/*
 * Draws progress bars, a status box and buttons by building runs of block characters and passing
 * them to the screen-writing routines. Buttons are described by a ButtonRecord that MakeButton
 * fills and that DrawButton and PressButton read; the raised and sunken boxes come from one helper
 * and differ only in their edge. Nothing is remembered between calls: the percentage goes to the
 * caller.
 */
#include "ui/progress.h"

#include <algorithm>
#include <cmath>

#include "host/screen.h"
#include "support/strings.h"
#include "ui/colours.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace ui {

namespace {

constexpr int kFullScaleWidth = 6;  // "0%" and "100%" with no dot between

std::string Run(uint8_t c, int n) { return support::StrRepeat(static_cast<char>(c), n); }

uint8_t BlinkBit() { return host::Blinking() ? kBlinkBit : 0; }

void WriteButtonBox(const ButtonRecord& b, uint8_t edge) {
  DrawEdgedBox(b.row, b.column, 3, b.visible_length + 4, b.second_attribute, kFrameSingle, kEffectImmediate, edge);
  // WriteMarked takes the attribute of the "~" parts first, so here those parts share the
  // attribute of the box. The text starts two columns in, behind the border and one blank, which
  // with the right side makes the 4 extra columns.
  WriteMarked(b.row + 1, b.column + 2, b.second_attribute, b.first_attribute, b.text);
}

}  // namespace

std::string ProgressScale(int width) {
  if (width < kFullScaleWidth) return support::StrCut("0%100%", width);
  std::string scale = "0%" + std::string(static_cast<size_t>(width - kFullScaleWidth), '.') + "100%";
  // For width 20 there are 14 dots, and "50%" replaces the three characters from offset 9.
  const size_t at = static_cast<size_t>(width / 2 - 1);
  scale.replace(at, 3, "50%");
  return support::StrCut(scale, static_cast<int>(support::kMaxStringLength));
}

void DrawProgressBar(int32_t row, int32_t column, int32_t width, int32_t attribute, int32_t value, int32_t maximum,
                     int32_t* state) noexcept {
  const uint8_t attr = static_cast<uint8_t>(attribute);
  // Tested before the value is limited: with a maximum of 1 the limited value would never exceed
  // 1, and each call would write the scale again.
  if (value <= 1) WriteAt(ProgressScale(width), row + 1, column, attr);
  value = std::min(value, maximum);
  const double share = static_cast<double>(std::max(1, value)) / static_cast<double>(std::max(1, maximum));
  const int32_t percentage = static_cast<int32_t>(std::lround(share * 100.0));
  *state = percentage;
  // The length follows the rounded percentage, so bar and *state agree: value 1 of 3 at width 40
  // gives 33, then 13 filled and 27 remaining cells. The 64-bit product cannot overflow for wide
  // bars.
  const int filled = static_cast<int>(static_cast<int64_t>(width) * percentage / 100);
  WriteAt(Run(kBarCharacter, filled), row, column, attr);
  WriteAt(Run(kRemainingBarCharacter, width - filled), row, column + filled, SetColour(kBarColour, attr, 0));
}

void ShowStatusBox(uint8_t fill_attribute, uint8_t frame_attribute, uint8_t text_attribute,
                   std::string_view text) noexcept {
  const int length = static_cast<int>(text.size());
  const int top = host::ScreenRows() / 2 - 2;
  // The box is 4 columns wider than the text. On 80 columns a text of 20 gives left 30, so the box
  // spans 30 to 53 and the text 32 to 51.
  const int left = (host::ScreenColumns() - length + 1) / 2;
  OpenFramedWindow(top, left, 3, length + 4, fill_attribute, frame_attribute, kFrameSingle, kShadowRight,
                   kEffectExplode, kEdgeSunken);
  if (kStatusAnimation) AnimateText(top + 1, left + 2, text_attribute, kStatusAnimationDelayMs, text);
  // The animation ends with the whole text at this same place; writing it again adds the blink bit
  // only once it is fully unfolded.
  WriteAt(text, top + 1, left + 2, text_attribute | BlinkBit());
}

void MakeButton(ButtonRecord* record, uint8_t row, uint8_t column, uint8_t first_attribute, uint8_t second_attribute,
                uint8_t style, std::string_view text, uint8_t shadow_side, bool draw) noexcept {
  record->row = row;
  record->column = column;
  record->first_attribute = first_attribute;
  record->second_attribute = second_attribute;
  record->style = style;
  record->shadow_side = shadow_side;
  record->text.assign(text.substr(0, support::kMaxStringLength));
  // Counted on the stored, possibly shortened text, so that box and shadow fit what is drawn:
  // "~O~k" has length 2.
  record->visible_length =
      static_cast<uint8_t>(record->text.size() - std::count(record->text.begin(), record->text.end(), '~'));
  if (draw) DrawButton(*record);
}

void DrawButton(const ButtonRecord& b) noexcept {
  if (b.style == kButtonFlat) {
    // The shadow glyphs show the surrounding background against black.
    const uint8_t shadow = SwapColours(SetColour(0, AttributeAt(b.row + 1, b.column), 0));
    WriteMarked(b.row, b.column, b.first_attribute, b.second_attribute, b.text);
    if (b.shadow_side == kShadowSideLeft) {
      WriteAt(Run(kShadowTopCharacter, 1), b.row, b.column - 1, shadow);
      WriteAt(Run(kShadowBottomCharacter, b.visible_length), b.row + 1, b.column - 1, shadow);
    } else {
      WriteAt(Run(kShadowTopCharacter, 1), b.row, b.column + b.visible_length, shadow);
      WriteAt(Run(kShadowBottomCharacter, b.visible_length), b.row + 1, b.column + 1, shadow);
    }
  } else if (b.style == kButtonBoxed) {
    WriteButtonBox(b, kEdgeRaised);
  }
}

void PressButton(const ButtonRecord& b) noexcept {
  host::Cell rows[3][kRowCells] = {};
  // The rows must be saved before the sunken box is drawn, or the restore would put the sunken
  // look back. Saving whole rows means the button's earlier look and surroundings need not be
  // known.
  for (int i = 0; i < 3; ++i) SaveRow(b.row + i, rows[i]);
  WriteButtonBox(b, kEdgeSunken);
  host::Delay(kButtonDelayMs);
  for (int i = 0; i < 3; ++i) RestoreRow(b.row + i, rows[i]);
}

void DrawFlexButton(uint8_t row, uint8_t column, uint8_t text_attribute, uint8_t background_source,
                    uint8_t alternate_attribute, std::string_view text) noexcept {
  // Characters below 32 are counted as taking no cell, so the shadow is as long as the visible
  // text.
  const int visible = static_cast<int>(
      text.size() - std::count_if(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 32; }));
  WriteFlex(row, column, text_attribute, alternate_attribute, text);
  // The shift moves the background into the foreground and leaves black behind it: 0x70 becomes
  // 0x07.
  const uint8_t shadow = static_cast<uint8_t>(background_source >> 4);
  WriteAt(Run(kShadowTopCharacter, 1), row, column + visible, shadow);
  WriteAt(Run(kShadowBottomCharacter, visible), row + 1, column + 1, shadow);
}

}  // namespace ui
