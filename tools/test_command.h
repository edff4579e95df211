// `vrn test`: decompresses every entry of each archive into nothing and
// checks its CRC.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// Tests each archive (UTF-8 host paths) in turn: one line per entry on out,
// "NAME  ok" or "NAME  TEXT (N)" with the extraction's status, then
// "N entries ok" or "N of M entries damaged". With more than one archive
// each block starts with a line "ARCHIVE:". A directory that cannot be read
// (or breaks off at a damaged header) gives "vrn: ARCHIVE: TEXT (N)" on err.
// Returns 0 when every entry of every archive is sound, else 1.
int RunTestCommand(const std::vector<std::string>& archives, std::ostream& out, std::ostream& err) noexcept;

}  // namespace tools
