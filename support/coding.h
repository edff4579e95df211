// Little-endian fixed-width integers and length-prefixed strings in byte
// buffers: the encodings of every file format of the system.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace support {

inline void EncodeFixed16(uint8_t* dst, uint16_t value) noexcept {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
}

inline void EncodeFixed32(uint8_t* dst, uint32_t value) noexcept {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
  dst[2] = static_cast<uint8_t>(value >> 16);
  dst[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t DecodeFixed16(const uint8_t* src) noexcept {
  return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* src) noexcept {
  return static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
         (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[3]) << 24);
}

// Writes text as a length-prefixed string into a field of field_size bytes
// (length byte included); the text is cut to field_size - 1 characters. The
// bytes of the field beyond the string are left as they were.
inline void EncodeLengthPrefixed(uint8_t* field, size_t field_size, const std::string& text) noexcept {
  size_t n = text.size();
  if (n > field_size - 1) n = field_size - 1;
  field[0] = static_cast<uint8_t>(n);
  std::memcpy(field + 1, text.data(), n);
}

// Reads a length-prefixed string from a field of field_size bytes; a length
// byte beyond the field is cut to the field.
inline std::string DecodeLengthPrefixed(const uint8_t* field, size_t field_size) {
  size_t n = field[0];
  if (n > field_size - 1) n = field_size - 1;
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

}  // namespace support
