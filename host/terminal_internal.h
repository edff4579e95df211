// Shared between the terminal presenter and its tests.
#pragma once

namespace host {

// A BIOS colour number (0-15: blue in bit 0, red in bit 2) as the terminal's
// colour number (ANSI order: red in bit 0, blue in bit 2). Swaps the red and
// blue bits; green and brightness stay.
constexpr int BiosToTerminalColour(int bios_colour) noexcept {
  return (bios_colour & 0x0A) | ((bios_colour & 0x01) << 2) | ((bios_colour & 0x04) >> 2);
}

}  // namespace host
