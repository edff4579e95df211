// Every entry of an archive built from the input is extracted: each
// extraction ends with a status from its documented set, delivers no more
// than the entry's size, delivers all of it on success, and removes its sink.
// For one input in five the sink refuses its second block, and that refusal
// must end the extraction with the sink's own status.
#include <cstddef>
#include <cstdint>

#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/extraction.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint16_t kSinkRefusal = 4242;

bool Documented(archive::StatusCode s) {
  return s == kSinkRefusal || s == archive::kStatusOk || s == archive::kStatusReadPastEof ||
         s == archive::kStatusUnknownMethod || s == archive::kStatusCrcMismatch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("EXTRACT.VRN", data, size);
  archive::ResetCurrentArchive();
  archive::EntryList* list = archive::CreateList();
  fuzz::Require(list != nullptr, "list allocated");
  archive::ReadDirectory(path, list);
  const bool refusing = size % 5 == 0;
  for (const archive::EntryNode* node = list->head; node != nullptr; node = node->next) {
    uint32_t received = 0;
    int blocks = 0;
    auto sink = [&](const uint8_t*, size_t length) -> uint16_t {
      // A refused block has been handed over all the same.
      received += static_cast<uint32_t>(length);
      fuzz::Require(received <= node->header.unpackedSize, "no more than the entry's size");
      return refusing && ++blocks == 2 ? kSinkRefusal : 0;
    };
    archive::Current().status = archive::kStatusOk;
    archive::SetOutputSink(archive::SinkOf(sink));
    archive::ExtractEntry(*node);
    const archive::StatusCode status = archive::Current().status;
    fuzz::Require(Documented(status), "a documented status");
    fuzz::Require(!archive::HasOutputSink(), "the sink is removed");
    fuzz::Require(archive::DeliveredBytes() == received, "DeliveredBytes counts what the sink got");
    if (status == kSinkRefusal) fuzz::Require(refusing && blocks == 2, "a refusal comes only from the sink");
    if (status == archive::kStatusOk || status == archive::kStatusCrcMismatch) {
      fuzz::Require(received == node->header.unpackedSize, "a complete extraction delivers every byte");
    }
  }
  archive::DisposeList(list);
  archive::ResetCurrentArchive();
  return 0;
}
