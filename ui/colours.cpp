/*
 * Does the attribute arithmetic and holds the one scheme in use, g_colour_scheme, which starts as
 * a copy of the light grey row. ColourScheme hands out a reference to it, so callers can change it
 * in place without touching the built-in table. ApplyScheme asks IsMonochromeDisplay first, which
 * goes through DisplayType and ClassifyDisplay.
 */
#include "ui/colours.h"

#include "host/screen.h"

namespace ui {

namespace {

SchemeRow g_colour_scheme = kSchemeRows[static_cast<int>(SchemeId::kLightGray)];

// Indexed by SchemeId without a range check, so the order must match the enum.
constexpr std::string_view kSchemeNames[kSchemeCount] = {
    "", "LIGHTGRAY", "BLUE", "CYAN", "GREEN", "MAGENTA", "RED",
};

}  // namespace

std::string_view SchemeName(SchemeId id) noexcept { return kSchemeNames[static_cast<int>(id)]; }

const SchemeRow& SchemeRowOf(SchemeId id) noexcept { return kSchemeRows[static_cast<int>(id)]; }

SchemeRow& ColourScheme() noexcept { return g_colour_scheme; }

uint8_t SetColour(uint8_t colour, uint8_t attribute, uint8_t part) noexcept {
  const int blink = attribute & kBlinkBit;
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x0F;
  int result = attribute;
  if (part == 0) {
    // Colour 14 on attribute 31 gives 14 + 1 * 16 = 30.
    result = ((colour + bg * 16) | blink) & 0xFF;
  } else if (part == 1) {
    result = ((colour * 16 + fg) | blink) & 0xFF;
  }
  return result == 0 ? kNeutralAttribute : static_cast<uint8_t>(result);
}

// 31 (hex 1F) becomes F1 and, with bit 7 cleared, 71 (113): a bright foreground loses its
// brightness as background.
uint8_t SwapColours(uint8_t attribute) noexcept {
  return static_cast<uint8_t>(((attribute << 4) | (attribute >> 4)) & 0x7F);
}

uint8_t ClassifyDisplay(const VideoBiosAnswers& answers) noexcept {
  if (answers.combination_supported) {
    switch (answers.active_display) {
      case 0: return kDisplayNone;
      case 1: return kDisplayMonoAdapter;
      case 4: return kDisplayEgaColour;
      case 5: return kDisplayEgaMono;
      case 7: return kDisplayVgaMono;
      case 8: return kDisplayVgaColour;
      case 10:
      case 12: return kDisplayMcgaColour;
      case 11: return kDisplayMcgaMono;
      default: return kDisplayColourGraphics;
    }
  }
  if (!answers.ega_present) {
    // Without an EGA the equipment bits decide: 3 means a monochrome adapter.
    return answers.initial_video_mode == 3 ? kDisplayMonoAdapter : kDisplayColourGraphics;
  }
  return answers.ega_mono ? kDisplayEgaMono : kDisplayEgaColour;
}

uint8_t DisplayType() noexcept {
  // The host's screen is a VGA: it answers the display-combination query with
  // the analog colour display (8) or the analog monochrome one (7).
  constexpr uint8_t kVgaColourCombination = 8;
  constexpr uint8_t kVgaMonoCombination = 7;
  VideoBiosAnswers answers;
  // The EGA fields can keep their defaults: with this set, ClassifyDisplay looks at active_display
  // alone.
  answers.combination_supported = true;
  answers.active_display =
      host::DisplayType() == host::kDisplayVgaMono ? kVgaMonoCombination : kVgaColourCombination;
  return ClassifyDisplay(answers);
}

bool IsMonochromeDisplay() noexcept {
  const uint8_t type = DisplayType();
  return type == kDisplayEgaMono || type == kDisplayVgaMono || type == kDisplayMcgaMono ||
         host::VideoMode() == host::kVideoModeMonoText;
}

void ApplyScheme(const SchemeRow& row) noexcept {
  g_colour_scheme = IsMonochromeDisplay() ? SchemeRowOf(SchemeId::kMonochrome) : row;
}

}  // namespace ui
