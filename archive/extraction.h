// Entry extraction: turns one entry of the current archive back into its
// bytes and hands them, block by block, to an output sink installed for that
// one extraction. The extraction checks the CRC-16 of everything it delivered
// against the entry's dataCrc.
//
// Nothing here ends the program; every outcome is left in Current().status.
#pragma once

#include <cstdint>

#include "archive/entry_list.h"
#include "archive/lzhuf.h"

namespace archive {

// Bytes read from the archive at a time.
constexpr uint32_t kExtractInputBlockBytes = 4096;

// Installs the sink for the next ExtractEntry, which removes it again once
// the body has been processed. A sink that answers a non-zero status stops
// the extraction with that status. Without a sink the bytes are decoded,
// counted and checked, and go nowhere.
void SetOutputSink(ByteSink sink) noexcept;

// True while a sink is installed.
bool HasOutputSink() noexcept;

// The bytes handed to the sink by the last ExtractEntry.
uint32_t DeliveredBytes() noexcept;

// Decompresses the entry that node describes into the installed sink. The
// node must come from the directory of the archive that is current; its body
// is read in kExtractInputBlockBytes blocks from node.dataOffset on, as far
// as the text needs (a damaged body may read on into what follows it).
// status:
// - kStatusFileNotOpen: no archive is open; nothing delivered;
// - kStatusOutOfMemory: the input buffer or the decoder's state cannot be
//   allocated; nothing delivered;
// - the host's error number: positioning or reading the archive failed;
//   blocks delivered so far stay with the sink;
// - kStatusReadPastEof: the archive file ends before unpackedSize bytes came
//   out of the body;
// - kStatusUnknownMethod: the digit of the method ("-vnD-") is neither "1" nor
//   "0"; nothing delivered;
// - a sink's own non-zero status;
// - kStatusCrcMismatch: every byte was delivered and its CRC-16 differs
//   from dataCrc.
// The archive stays open; the sink is removed in every case.
void ExtractEntry(const EntryNode& node) noexcept;

}  // namespace archive
