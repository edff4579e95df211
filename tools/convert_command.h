// `vrn convert`: rewrites an archive as a plain level-0 LZH archive with the
// same entry bodies, which common LHA tools read.
//
// Level-0 entry header, n = name length, integers little-endian:
//
//   offset  size  field
//        0     1  header size     20 + n + 2: header bytes after the first two
//        1     1  checksum        sum of bytes 2 .. 23 + n, modulo 256
//        2     5  method          "-lh1-" for "-vn1-" bodies, "-lh0-" for "-vn0-"
//        7     4  packed size
//       11     4  original size
//       15     2  DOS time
//       17     2  DOS date
//       19     1  attribute
//       20     1  level           0
//       21     1  name length     n
//       22     n  name
//     22+n     2  CRC-16 of the original data
//
// The archive ends with one byte 0 after the last body.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace tools {

constexpr size_t kLzhBaseHeaderLength = 22;  // bytes before the name
// The longest name whose header size still fits its byte.
constexpr size_t kLzhMaxNameLength = 255 - (kLzhBaseHeaderLength - 2) - 2;

// The level-0 header of an entry. False when the method is neither "-vn1-"
// nor "-vn0-" or the name is longer than kLzhMaxNameLength.
bool EncodeLzhHeader(const archive::EntryHeader& header, std::vector<uint8_t>* out);

// Writes every entry of archive (UTF-8 host path) to output as a level-0
// LZH archive, bodies copied unchanged. A failure gives "vrn: NAME: TEXT
// (N)" on err and removes the output. Returns 0 or 1.
int RunConvertCommand(const std::string& archive, const std::string& output, std::ostream& out,
                      std::ostream& err) noexcept;

}  // namespace tools
