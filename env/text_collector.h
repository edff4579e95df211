// The text memory block and its collector: one snippet's text is gathered
// here by the archive engine's extraction and then described as a TextBuffer.
//
// The block is allocated once at start-up from the host heap budget and lives
// for the whole run. It grows to hold a whole snippet, up to kMaxSnippetBytes
// of text plus the end marker; the 64000-byte limit of the DOS design cut
// longer snippets, which would install a damaged copy.
//
// Counting: the write position and the byte total both start at 1, so a
// block of capacity C holds at most C - 1 text bytes and its last byte always
// stays free for the end marker 26 that the extraction appends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace env {

// What the block keeps free of the heap for windows, lists and the codec.
constexpr uint32_t kHeapReserveBytes = 64000;
// Capacity chosen at start-up when the heap has room for it and the reserve.
constexpr uint32_t kInitialTextBlockBytes = 64000;
// Below this the heap is too small for a useful block: no block.
constexpr uint32_t kMinTextBlockBytes = 4096;
// The largest snippet text the block grows to hold (the block itself is one
// byte larger, for the end marker).
constexpr uint32_t kMaxSnippetBytes = 16u << 20;
constexpr uint32_t kMaxTextBlockBytes = kMaxSnippetBytes + 1;

struct TextBlock {
  uint8_t* data = nullptr;
  uint32_t capacity = 0;  // bytes
};

// The run's text memory block (empty until AllocateTextBlock succeeds).
const TextBlock& TheTextBlock() noexcept;

// Chooses the capacity and allocates the block: the largest free heap block
// minus kHeapReserveBytes, at most kInitialTextBlockBytes. False, with no
// block, when that leaves less than kMinTextBlockBytes or the allocation
// fails. A block already allocated is kept (true).
bool AllocateTextBlock() noexcept;
// Releases the block if it was allocated.
void ReleaseTextBlock() noexcept;

// Makes room for a text of text_bytes bytes and its end marker, growing the
// block (contents kept, new bytes zero). False, with the block unchanged,
// when text_bytes exceeds kMaxSnippetBytes or the heap cannot give the larger
// block while keeping kHeapReserveBytes free.
bool EnsureTextCapacity(uint32_t text_bytes) noexcept;

// Starts a new text: the block is filled with zero bytes, the write position
// and the byte total become 1, and the overflow flag is cleared.
void StartCollecting() noexcept;

// Appends count bytes at the write position, growing the block when the text
// would not fit. When it cannot grow, only the bytes up to capacity - 1 are
// kept, the rest is dropped, the overflow flag is set and the result is false.
// REQUIRES: an allocated block (else nothing is stored and false).
bool CollectText(const uint8_t* bytes, uint32_t count) noexcept;

// Text bytes collected so far (write position - 1).
uint32_t CollectedBytes() noexcept;
// True when bytes were dropped since StartCollecting.
bool CollectorOverflowed() noexcept;

}  // namespace env
