// Arbitrary bit streams for the decoder: the first four bytes (little
// endian) give the size to unpack, capped so that a run stays short; the
// rest is the body, delivered in blocks whose size the fifth byte sets.
// The decoder must either deliver exactly that size or stop with 100 when
// the body runs out, in blocks of 4096 to 4155 bytes except the last. The
// body's first kMaxRoundTrip bytes, taken as plain data, must also come back
// unchanged through the encoder and the decoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/crc.h"
#include "archive/lzhuf.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kMaxUnpacked = 1u << 18;
constexpr size_t kMaxRoundTrip = 8192;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t wanted =
      (static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
       static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24) %
      (kMaxUnpacked + 1);
  const size_t block = data[4] == 0 ? 4096 : data[4];
  const uint8_t* body = data + 5;
  const size_t body_size = size - 5;

  size_t taken = 0;
  auto source = [&](uint8_t* buffer, size_t capacity, size_t* count) -> uint16_t {
    const size_t n = std::min({capacity, block, body_size - taken});
    if (n > 0) std::memcpy(buffer, body + taken, n);
    taken += n;
    *count = n;
    return 0;
  };
  uint32_t delivered = 0;
  uint16_t crc = 0;
  bool short_block_seen = false;
  auto sink = [&](const uint8_t* bytes, size_t length) -> uint16_t {
    fuzz::Require(length >= 1, "no empty block");
    fuzz::Require(!short_block_seen, "only the last block is short");
    fuzz::Require(length <= 4155, "blocks of at most 4155 bytes");
    if (length < 4096) short_block_seen = true;
    crc = archive::Crc16Update(crc, bytes, length);
    delivered += static_cast<uint32_t>(length);
    return 0;
  };
  const archive::LzhufDecodeResult r =
      archive::LzhufDecode(archive::SourceOf(source), wanted, archive::SinkOf(sink));
  fuzz::Require(r.status == archive::kLzhufOk || r.status == archive::kLzhufReadPastEnd,
                "status 0 or 100");
  fuzz::Require(r.produced == delivered, "produced counts what the sink got");
  fuzz::Require(delivered <= wanted, "never more than the size asked for");
  fuzz::Require(r.crc16 == crc, "the CRC covers exactly the bytes delivered");
  if (r.status == archive::kLzhufOk) fuzz::Require(delivered == wanted, "success delivers every byte");

  if (body_size == 0) return 0;
  const std::vector<uint8_t> plain(body, body + std::min(body_size, kMaxRoundTrip));
  std::vector<uint8_t> packed;
  fuzz::Require(archive::LzhufEncodeBuffer(plain, &packed) == archive::kLzhufOk, "the encoder succeeds");
  std::vector<uint8_t> unpacked;
  fuzz::Require(archive::LzhufDecodeBuffer(packed, static_cast<uint32_t>(plain.size()), &unpacked) == archive::kLzhufOk,
                "the encoder's stream decodes");
  fuzz::Require(unpacked == plain, "encoding and decoding give the data back");
  return 0;
}
