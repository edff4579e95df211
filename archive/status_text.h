// The texts of the engine's status codes: what a failed archive or file
// operation reads as on screen.
#pragma once

#include <string>

#include "archive/status_codes.h"

namespace archive {

// The text for a status code. The code is looked up modulo 10000, so an
// engine code raised as 10000 plus a table value (19906, 19962, ...) reads as
// that value. A code whose reduced value has no text gives "Unknown error
// code " followed by the full, unreduced code in decimal, at least 4 digits
// with leading zeros ("Unknown error code 0007"). At most 255 characters.
std::string StatusText(StatusCode code);

}  // namespace archive
