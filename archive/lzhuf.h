// archive/lzhuf.h: the "-vn1-" codec, LZHUF: LZSS over a 4096-byte window
// with adaptive Huffman coding of literals and match lengths and a fixed
// prefix code for match positions.
//
// The codec knows nothing about files. Both directions pull their input
// through a ByteSource and push their output through a ByteSink, block by
// block; the caller decides where the bytes come from and go to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace archive {

// Codec parameters. They fix the bit stream; changing any of them makes a
// different format.
inline constexpr int kLzhufWindowBytes = 4096;     // ring buffer size (N)
inline constexpr int kLzhufLookaheadBytes = 60;    // look-ahead, longest match (F)
inline constexpr int kLzhufThresholdBytes = 2;     // longest match sent as literals
inline constexpr int kLzhufCodeCount =             // symbols: 256 literals, then
    256 - kLzhufThresholdBytes + kLzhufLookaheadBytes;  // lengths 3..60 (314)
inline constexpr int kLzhufTreeNodes = 2 * kLzhufCodeCount - 1;  // 627 (T)
inline constexpr int kLzhufRootNode = kLzhufTreeNodes - 1;       // 626 (R)
inline constexpr unsigned kLzhufMaxFrequency = 0x8000;  // root count forcing a rebuild
inline constexpr uint8_t kLzhufFillByte = ' ';          // initial window content
inline constexpr int kLzhufStartPosition =              // first window position
    kLzhufWindowBytes - kLzhufLookaheadBytes;           // written (4036)

// Codec status values (0 = success). A source's or sink's own non-zero
// status is passed through unchanged.
inline constexpr uint16_t kLzhufOk = 0;
inline constexpr uint16_t kLzhufOutOfMemory = 8;      // work buffers not allocated
inline constexpr uint16_t kLzhufReadPastEnd = 100;    // compressed data ran out

// Pulls up to `capacity` bytes into `buffer` and stores the number delivered
// in *count; 0 bytes with status 0 means the input is exhausted. Returns 0
// or the source's error status, which ends the codec run.
struct ByteSource {
  uint16_t (*read)(void* context, uint8_t* buffer, size_t capacity,
                   size_t* count);
  void* context;
};

// Takes `length` bytes (at least 1). Returns 0 or the sink's error status,
// which ends the codec run.
struct ByteSink {
  uint16_t (*write)(void* context, const uint8_t* bytes, size_t length);
  void* context;
};

// Adapters from any callable object; `f` must outlive the returned value.
// Source: uint16_t f(uint8_t* buffer, size_t capacity, size_t* count).
// Sink:   uint16_t f(const uint8_t* bytes, size_t length).
template <typename F>
ByteSource SourceOf(F& f) {
  return {[](void* c, uint8_t* b, size_t n, size_t* count) -> uint16_t {
            return (*static_cast<F*>(c))(b, n, count);
          },
          &f};
}
template <typename F>
ByteSink SinkOf(F& f) {
  return {[](void* c, const uint8_t* b, size_t n) -> uint16_t {
            return (*static_cast<F*>(c))(b, n);
          },
          &f};
}

struct LzhufEncodeResult {
  uint16_t status;     // 0, 8, or a source's or sink's status
  uint32_t code_size;  // bytes of bit stream produced (complete only on 0)
  uint32_t text_size;  // input bytes consumed
};

// Compresses everything `input` delivers and pushes the bit stream to
// `output` in blocks of at most 4096 bytes, the last byte padded with zero
// bits. Stops at the first non-zero status of the source or sink, without
// flushing. An empty input still yields one literal code (the format has no
// empty stream); callers store empty files uncompressed instead.
LzhufEncodeResult LzhufEncode(ByteSource input, ByteSink output) noexcept;

struct LzhufDecodeResult {
  uint16_t status;     // 0, 8, 100, or a source's or sink's status
  uint32_t produced;   // bytes handed to the sink
  uint16_t crc16;      // CRC-16 of exactly those bytes
};

// Decompresses the bit stream `input` delivers and hands exactly
// `unpacked_size` bytes to `output`, in blocks of 4096 to 4155 bytes
// except the last. Decodes at least one symbol even for size 0. Returns
// status 100 as soon as a symbol needs bits beyond the end of the input
// (only a truncated stream gets there); a damaged stream otherwise decodes
// into wrong bytes, which the CRC reveals. Bytes the source delivers beyond
// the last bit needed are left unused.
LzhufDecodeResult LzhufDecode(ByteSource input, uint32_t unpacked_size,
                              ByteSink output) noexcept;

// In-memory conveniences for tests and tools. On a non-zero status the
// output holds what was produced before the failure.
uint16_t LzhufEncodeBuffer(const std::vector<uint8_t>& input,
                           std::vector<uint8_t>* output);
uint16_t LzhufDecodeBuffer(const std::vector<uint8_t>& input,
                           uint32_t unpacked_size, std::vector<uint8_t>* output);

}  // namespace archive
