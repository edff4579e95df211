// archive/crc.cpp: table-driven CRC-16 and CRC-32.
#include "archive/crc.h"

#include <array>
#include <bit>
#include <cstring>

namespace archive {
namespace {

constexpr uint16_t kCrc16Polynomial = 0xA001;      // reflected form of 0x8005
constexpr uint32_t kCrc32Polynomial = 0xEDB88320u;  // reflected IEEE 802.3
constexpr size_t kSlices = 8;  // bytes folded per step of the fast loop

// tables[0][b] is the CRC of the single byte b. tables[k][b] is the CRC of
// byte b followed by k zero bytes, which lets the loop below fold eight bytes
// at a time with one lookup per byte and no dependency chain between them.
template <typename Word, Word kPolynomial>
constexpr std::array<std::array<Word, 256>, kSlices> MakeTables() {
  std::array<std::array<Word, 256>, kSlices> tables{};
  for (unsigned b = 0; b < 256; ++b) {
    Word crc = static_cast<Word>(b);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<Word>((crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1);
    }
    tables[0][b] = crc;
  }
  for (size_t k = 1; k < kSlices; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const Word prev = tables[k - 1][b];
      tables[k][b] = static_cast<Word>((prev >> 8) ^ tables[0][prev & 0xFF]);
    }
  }
  return tables;
}

constexpr auto kCrc16Tables = MakeTables<uint16_t, kCrc16Polynomial>();
constexpr auto kCrc32Tables = MakeTables<uint32_t, kCrc32Polynomial>();

static_assert(kCrc16Tables[0][1] == 0xC0C1 && kCrc16Tables[0][255] == 0x4040);
static_assert(kCrc32Tables[0][1] == 0x77073096u &&
              kCrc32Tables[0][255] == 0x2D02EF8Du);

uint64_t LoadLittle64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

template <typename Word>
Word Fold(const std::array<std::array<Word, 256>, kSlices>& t, Word crc,
          const uint8_t* bytes, size_t length) {
  while (length >= kSlices) {
    const uint64_t v = LoadLittle64(bytes) ^ crc;
    crc = static_cast<Word>(
        t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^
        t[4][(v >> 24) & 0xFF] ^ t[3][(v >> 32) & 0xFF] ^
        t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56]);
    bytes += kSlices;
    length -= kSlices;
  }
  for (size_t i = 0; i < length; ++i) {
    crc = static_cast<Word>((crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}

}  // namespace

uint16_t Crc16Update(uint16_t crc, const uint8_t* bytes, size_t length) noexcept {
  return Fold(kCrc16Tables, crc, bytes, length);
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t length) noexcept {
  return Fold(kCrc32Tables, crc, bytes, length);
}

}  // namespace archive
