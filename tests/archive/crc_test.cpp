/*
 * Checks the 16-bit checksum and the 32-bit snippet identifier against known values. One test
 * computes them in a single call and in two chained pieces, the other flips single bits and
 * expects both values to change.
 */
#include "archive/crc.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The pointer is valid only as long as the text behind the view; callers pass the length
// separately.
const uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

struct CrcCase {
  std::string_view text;
  uint16_t crc16;
  uint32_t snippet_id;
};

// Published check values; the identifier is the complement of the usual
// CRC-32 (0xCBF43926 for the digits, 0x352441C2 for "abc").
constexpr CrcCase kCases[] = {
    {"", 0x0000, 0xFFFFFFFF},
    {"abc", 0x9738, 0xCADBBE3D},
    {"123456789", 0xBB3D, 0x340BC6D9},
    {"The quick brown fox jumps over the lazy dog", 0xFCDF, 0xBEB05CC6},
};

TEST(Crc, CheckValuesWholeAndPieceByPiece) {
  for (const CrcCase& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(archive::Crc16Update(0, Bytes(c.text), c.text.size()), c.crc16);
    EXPECT_EQ(archive::SnippetIdOf(Bytes(c.text), c.text.size()), c.snippet_id);
    // Every split point gives the same result as one call.
    for (size_t cut = 0; cut <= c.text.size(); ++cut) {
      // Cuts at 0 and at the full length are included, so an empty piece must leave the running
      // value as it was.
      const uint16_t head16 = archive::Crc16Update(0, Bytes(c.text), cut);
      EXPECT_EQ(archive::Crc16Update(head16, Bytes(c.text) + cut,
                                     c.text.size() - cut),
                c.crc16);
      // The chained value is compared with no final inversion, which is why the expected
      // identifiers are complements of the usual CRC-32.
      const uint32_t head32 =
          archive::Crc32Update(archive::kSnippetIdStart, Bytes(c.text), cut);
      EXPECT_EQ(archive::Crc32Update(head32, Bytes(c.text) + cut,
                                     c.text.size() - cut),
                c.snippet_id);
    }
  }
}

TEST(Crc, EveryFlippedBitChangesTheValue) {
  std::string text = "123456789";
  for (size_t bit = 0; bit < text.size() * 8; ++bit) {
    std::string flipped = text;
    // Bit 13, for example, is bit 5 of byte 1 and turns "2" (0x32) into 0x12.
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    EXPECT_NE(archive::Crc16Update(0, Bytes(flipped), flipped.size()), 0xBB3D);
    EXPECT_NE(archive::SnippetIdOf(Bytes(flipped), flipped.size()), 0x340BC6D9u);
  }
}

}  // namespace
