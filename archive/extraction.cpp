#include "archive/extraction.h"

#include <algorithm>

#include "archive/crc.h"
#include "archive/current_archive.h"
#include "archive/status_codes.h"
#include "host/file_system.h"
#include "host/heap.h"

namespace archive {

namespace {

// The digit of a method id ("-vn1-"): what kind of body follows.
constexpr size_t kMethodDigitIndex = 3;
constexpr char kDigitCompressed = '1';
constexpr char kDigitStored = '0';

ByteSink output_sink{nullptr, nullptr};
uint32_t delivered_bytes = 0;

// The state of one extraction: where the body is read from and what has
// been handed on so far.
struct Extraction {
  host::Handle file = host::kNoHandle;
  uint8_t* input = nullptr;    // kExtractInputBlockBytes
  bool file_ended = false;
  uint16_t crc = 0;
  uint32_t delivered = 0;
  ByteSink sink{nullptr, nullptr};

  // Reads the next piece of the archive into the input buffer; 0 bytes
  // with status 0 once the file has ended.
  //
  // The body is read as the archive goes on, not cut at packedSize: a
  // damaged body that asks for more bits than it has then decodes into wrong
  // bytes, which the CRC reports as corruption, and only a file that ends
  // before the text does gives "read beyond end of file".
  uint16_t ReadBody(uint32_t wanted, uint32_t* count) {
    *count = 0;
    const uint32_t n = std::min(wanted, kExtractInputBlockBytes);
    if (n == 0 || file_ended) return kStatusOk;
    const host::IoResult r = host::Fs().Read(file, input, n);
    if (r.error != host::kDosOk) return r.error;
    file_ended = r.bytes < n;
    *count = r.bytes;
    return kStatusOk;
  }

  // Folds a block into the CRC and the count, then hands it to the sink.
  uint16_t Deliver(const uint8_t* bytes, size_t length) {
    if (length == 0) return kStatusOk;
    crc = Crc16Update(crc, bytes, length);
    delivered += static_cast<uint32_t>(length);
    if (sink.write == nullptr) return kStatusOk;
    return sink.write(sink.context, bytes, length);
  }
};

StatusCode Decode(Extraction& x, uint32_t unpacked_size) {
  auto source = [&x](uint8_t* buffer, size_t capacity, size_t* count) -> uint16_t {
    uint32_t got = 0;
    const uint16_t status = x.ReadBody(static_cast<uint32_t>(std::min<size_t>(capacity, UINT32_MAX)), &got);
    if (got > 0) std::copy(x.input, x.input + got, buffer);
    *count = got;
    return status;
  };
  auto sink = [&x](const uint8_t* bytes, size_t length) -> uint16_t { return x.Deliver(bytes, length); };
  // An empty text has no compressed form; the decoder would still read one
  // symbol, so it is not asked.
  if (unpacked_size == 0) return kStatusOk;
  return LzhufDecode(SourceOf(source), unpacked_size, SinkOf(sink)).status;
}

StatusCode CopyStored(Extraction& x, uint32_t unpacked_size) {
  uint32_t remaining = unpacked_size;
  while (remaining > 0) {
    const uint32_t wanted = std::min(remaining, kExtractInputBlockBytes);
    uint32_t got = 0;
    const uint16_t status = x.ReadBody(wanted, &got);
    if (status != kStatusOk) return status;
    if (got < wanted) {
      // What did arrive still goes to the sink, as every block before it.
      const uint16_t sink_status = x.Deliver(x.input, got);
      return sink_status != kStatusOk ? sink_status : kStatusReadPastEof;
    }
    const uint16_t sink_status = x.Deliver(x.input, got);
    if (sink_status != kStatusOk) return sink_status;
    remaining -= got;
  }
  return kStatusOk;
}

}  // namespace

void SetOutputSink(ByteSink sink) noexcept { output_sink = sink; }

bool HasOutputSink() noexcept { return output_sink.write != nullptr; }

uint32_t DeliveredBytes() noexcept { return delivered_bytes; }

void ExtractEntry(const EntryNode& node) noexcept {
  CurrentArchive& a = Current();
  Extraction x;
  x.sink = output_sink;
  output_sink = {nullptr, nullptr};
  delivered_bytes = 0;

  const EntryHeader& h = node.header;
  const char digit = h.method.size() > kMethodDigitIndex ? h.method[kMethodDigitIndex] : '\0';
  if (a.file == host::kNoHandle) {
    a.status = kStatusFileNotOpen;
    return;
  }
  if (digit != kDigitCompressed && digit != kDigitStored) {
    a.status = kStatusUnknownMethod;
    return;
  }
  x.input = static_cast<uint8_t*>(host::HeapAllocate(kExtractInputBlockBytes));
  if (x.input == nullptr) {
    a.status = kStatusOutOfMemory;
    return;
  }
  x.file = a.file;

  StatusCode status = host::Fs().Seek(a.file, node.dataOffset);
  if (status == kStatusOk) {
    status = digit == kDigitCompressed ? Decode(x, h.unpackedSize) : CopyStored(x, h.unpackedSize);
  }
  // A decoder that stops short without a reason of its own still failed to
  // give the whole text.
  if (status == kStatusOk && x.delivered != h.unpackedSize) status = kStatusReadPastEof;
  if (status == kStatusOk && x.crc != h.dataCrc) status = kStatusCrcMismatch;
  a.status = status;
  delivered_bytes = x.delivered;
  host::HeapRelease(x.input, kExtractInputBlockBytes);
}

}  // namespace archive
