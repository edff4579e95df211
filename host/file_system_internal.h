// Pieces of the real file layer that its tests check on their own: wildcard
// matching, attribute mask, DOS time stamps and the host error numbers.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "host/dos_errors.h"

namespace host::internal {

// DOS wildcard match of a bare name, letters compared without case: "?" is
// one character, "*" any run of characters. A pattern ending in ".*" also
// matches a name without a dot when the part before it does, so "*.*"
// matches every name and "README.*" matches "README".
bool WildcardMatch(std::string_view pattern, std::string_view name) noexcept;

// Whether an entry with `attributes` is reported to a search with `mask`:
// normal files always; hidden, system and directory entries only when the
// mask asks for them.
bool AttributesMatch(uint8_t attributes, uint8_t mask) noexcept;

struct DosStamp {
  uint16_t time = 0;
  uint16_t date = 0;
};

// The DOS time and date words of a broken-down local time, clamped to
// 1980-01-01 00:00:00 .. 2107-12-31 23:59:58 (seconds in steps of two).
DosStamp PackDosStamp(const std::tm& local) noexcept;
// The broken-down local time of DOS time and date words (tm_isdst = -1).
std::tm UnpackDosStamp(uint16_t dos_time, uint16_t dos_date) noexcept;

// The DOS number of a host error. `directory_missing`: a directory of the
// path does not exist (turns "no such file" into "path not found");
// `writing`: the error came from writing data.
DosError DosErrorFromErrno(int err, bool directory_missing, bool writing) noexcept;

}  // namespace host::internal
