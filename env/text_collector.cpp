/*
 * Gathers one text, piece by piece, in a single heap block that grows on demand. The block, the
 * write position, the running total and the overflow flag are shared by all functions here, so
 * only one text can be collected at a time. AllocateTextBlock comes first, then StartCollecting
 * before each text and CollectText for its pieces.
 */
#include "env/text_collector.h"

#include <algorithm>
#include <cstring>

#include "host/heap.h"

namespace env {

namespace {

TextBlock block;
// Both 1-based, as the counting of the DOS design has them: the next byte
// goes to block.data[write_position - 1].
uint32_t write_position = 1;
uint64_t byte_total = 1;
bool overflowed = false;

// Replaces the block by one of new_capacity bytes holding the old contents.
bool Grow(uint32_t new_capacity) {
  const uint64_t needed = uint64_t{new_capacity} + kHeapReserveBytes;
  // The old block is still held while the new one is allocated, so the free block must cover the
  // whole new capacity plus the reserve, not just the difference.
  if (host::LargestFreeBlock() < needed) return false;
  auto* data = static_cast<uint8_t*>(host::HeapAllocate(new_capacity));
  if (data == nullptr) return false;
  std::memcpy(data, block.data, block.capacity);
  std::memset(data + block.capacity, 0, new_capacity - block.capacity);
  host::HeapRelease(block.data, block.capacity);
  block.data = data;
  block.capacity = new_capacity;
  return true;
}

}  // namespace

// Growing moves the bytes, so a data pointer read earlier is stale after a CollectText or
// EnsureTextCapacity call that grew the block.
const TextBlock& TheTextBlock() noexcept { return block; }

bool AllocateTextBlock() noexcept {
  if (block.data != nullptr) return true;
  const uint32_t largest = host::LargestFreeBlock();
  if (largest <= kHeapReserveBytes) return false;
  const uint32_t capacity = std::min(largest - kHeapReserveBytes, kInitialTextBlockBytes);
  if (capacity < kMinTextBlockBytes) return false;
  auto* data = static_cast<uint8_t*>(host::HeapAllocate(capacity));
  if (data == nullptr) return false;
  std::memset(data, 0, capacity);
  block.data = data;
  block.capacity = capacity;
  write_position = 1;
  byte_total = 1;
  overflowed = false;
  return true;
}

void ReleaseTextBlock() noexcept {
  host::HeapRelease(block.data, block.capacity);
  block = TextBlock{};
  write_position = 1;
  byte_total = 1;
}

bool EnsureTextCapacity(uint32_t text_bytes) noexcept {
  if (block.data == nullptr || text_bytes > kMaxSnippetBytes) return false;
  const uint32_t needed = text_bytes + 1;
  if (needed <= block.capacity) return true;
  // Doubling keeps a snippet that arrives block by block from copying the
  // block for every piece.
  const uint64_t doubled = uint64_t{block.capacity} * 2;
  // With a capacity of 64000 and 70000 text bytes, needed is 70001 and the target 128000. If the
  // heap cannot give that, the exact size is tried next.
  const auto target = static_cast<uint32_t>(std::min<uint64_t>(
      std::max<uint64_t>(needed, doubled), kMaxTextBlockBytes));
  return Grow(target) || Grow(needed);
}

void StartCollecting() noexcept {
  if (block.data != nullptr) std::memset(block.data, 0, block.capacity);
  write_position = 1;
  byte_total = 1;
  overflowed = false;
}

bool CollectText(const uint8_t* bytes, uint32_t count) noexcept {
  if (block.data == nullptr) {
    if (count > 0) overflowed = true;
    return count == 0;
  }
  byte_total += count;
  if (byte_total > block.capacity) {
    const uint64_t text_bytes = byte_total - 1;
    if (text_bytes > kMaxSnippetBytes ||
        !EnsureTextCapacity(static_cast<uint32_t>(text_bytes))) {
      if (byte_total > block.capacity) {
        // Drops just the excess: at capacity 64000 with byte_total raised from 63991 to 64011 by
        // 20 bytes, 11 are cut and 9 stored, which leaves the last byte free for the marker.
        count -= static_cast<uint32_t>(byte_total - block.capacity);
        overflowed = true;
      }
    }
  }
  if (count > 0) std::memcpy(block.data + (write_position - 1), bytes, count);
  write_position += count;
  byte_total = write_position;
  // The flag stays set for the rest of the text, so a later piece that fits still returns false.
  return !overflowed;
}

uint32_t CollectedBytes() noexcept { return write_position - 1; }

bool CollectorOverflowed() noexcept { return overflowed; }

}  // namespace env
