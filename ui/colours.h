// Colours: the attribute arithmetic every screen uses, the seven built-in
// colour schemes and the one `ColourScheme` that all screens take their
// colours from, and the display type that decides whether a colour scheme can
// be shown at all.
//
// Attribute byte: bits 0-3 foreground (0-15), bits 4-6 background (0-7),
// bit 7 blink (or bright background when blinking is switched off).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ui {

// The attribute the colour functions fall back to: light grey on black.
constexpr uint8_t kNeutralAttribute = 0x07;
constexpr uint8_t kBlinkBit = 0x80;

// Nine attribute bytes, slots 0 to 8.
using SchemeRow = std::array<uint8_t, 9>;

// What each slot of a scheme colours.
enum SchemeSlot : int {
  kSlotBody = 0,          // window fill, normal text, frames, status box, prompt text
  kSlotStatusFrame = 1,   // frame attribute recorded for the status box
  kSlotEmphasis = 2,      // "~" emphasis, progress line and bar, elapsed time
  kSlotTitle = 3,         // titles on window borders
  kSlotStatusText = 4,    // status-box text, confirmed path, input dialog title
  kSlotMenuExtra = 5,     // used by the environment start-up only
  kSlotInputField = 6,    // the line editor's field
  kSlotButton = 7,        // message prompt button, first attribute of menu buttons
  kSlotButtonSecond = 8,  // second attribute of menu buttons
};

// The built-in schemes, in table order.
enum class SchemeId : int { kMonochrome = 0, kLightGray, kBlue, kCyan, kGreen, kMagenta, kRed };
constexpr int kSchemeCount = 7;

inline constexpr SchemeRow kSchemeRows[kSchemeCount] = {
    {112, 127, 112, 127, 126, 15, 127, 126, 127},  // monochrome
    {120, 120, 112, 127, 126, 47, 63, 56, 63},     // LIGHTGRAY
    {31, 31, 19, 31, 30, 127, 120, 56, 63},        // BLUE
    {63, 63, 49, 63, 62, 127, 120, 56, 63},        // CYAN
    {47, 47, 32, 47, 46, 127, 120, 40, 47},        // GREEN
    {95, 95, 80, 95, 94, 127, 120, 56, 63},        // MAGENTA
    {79, 79, 71, 79, 78, 127, 120, 56, 63},        // RED
};

// The name the settings file uses for a scheme ("" for monochrome, which is
// chosen by the display, never by name).
std::string_view SchemeName(SchemeId id) noexcept;
const SchemeRow& SchemeRowOf(SchemeId id) noexcept;

// The scheme in use. Holds the LIGHTGRAY row until ApplyScheme changes it.
SchemeRow& ColourScheme() noexcept;

// Replaces the foreground (part 0) or background (part 1) of attribute by
// colour, keeping the blink bit. Other parts leave the attribute unchanged.
// A result of 0 (black on black) is returned as kNeutralAttribute.
uint8_t SetColour(uint8_t colour, uint8_t attribute, uint8_t part) noexcept;

// Exchanges the low and high nibbles and clears bit 7 of the result.
uint8_t SwapColours(uint8_t attribute) noexcept;

// Display codes: 0 none, 1 monochrome adapter, 2 colour graphics adapter,
// 3 EGA mono, 4 EGA colour, 5 VGA mono, 6 VGA colour, 7 MCGA mono, 8 MCGA colour.
enum DisplayCode : uint8_t {
  kDisplayNone = 0,
  kDisplayMonoAdapter = 1,
  kDisplayColourGraphics = 2,
  kDisplayEgaMono = 3,
  kDisplayEgaColour = 4,
  kDisplayVgaMono = 5,
  kDisplayVgaColour = 6,
  kDisplayMcgaMono = 7,
  kDisplayMcgaColour = 8,
};

// What the video BIOS answers to the queries that identify the display.
struct VideoBiosAnswers {
  bool combination_supported = false;  // display-combination query answered
  uint8_t active_display = 0;          // its active display code
  bool ega_present = false;            // EGA information query answered
  bool ega_mono = false;               // the EGA drives a monochrome display
  uint8_t initial_video_mode = 0;      // equipment word bits 4-5
};

// The display code for the answers: the display-combination code when that
// query is supported, else the EGA's monitor, else the equipment word.
uint8_t ClassifyDisplay(const VideoBiosAnswers& answers) noexcept;

// The adapter and display of the host's screen (a VGA with a colour or a
// monochrome terminal).
uint8_t DisplayType() noexcept;

// True when DisplayType gives an EGA, VGA or MCGA with a monochrome monitor,
// or the BIOS video mode is 7.
bool IsMonochromeDisplay() noexcept;

// Copies row into ColourScheme, or the monochrome row on a monochrome display
// whatever row was asked for.
void ApplyScheme(const SchemeRow& row) noexcept;

}  // namespace ui
