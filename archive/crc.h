// archive/crc.h: the CRC-16 that guards each entry's data and the CRC-32
// behind the snippet identifiers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// Folds `length` bytes into a running CRC-16 (reflected polynomial 0xA001,
// start value 0, no final inversion) and returns the new value. Calling it
// block by block gives the same result as one call over all the data.
// `bytes` may be null when `length` is 0.
uint16_t Crc16Update(uint16_t crc, const uint8_t* bytes, size_t length) noexcept;

// Folds `length` bytes into a running CRC-32 (reflected polynomial
// 0xEDB88320) and returns the new value. Inverts neither the value it is given
// nor the one it returns; the caller chooses start value and final step.
uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t length) noexcept;

// Start value of a snippet identifier.
inline constexpr uint32_t kSnippetIdStart = 0xFFFFFFFFu;

// The identifier of a snippet: the CRC-32 of its whole text (end-of-text
// byte included) from kSnippetIdStart, kept without the final inversion, so
// it is the bitwise complement of the usual CRC-32 of the same bytes.
inline uint32_t SnippetIdOf(const uint8_t* text, size_t length) noexcept {
  return Crc32Update(kSnippetIdStart, text, length);
}

}  // namespace archive
