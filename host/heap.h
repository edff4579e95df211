// The heap budget: what the DOS heap's "largest free block" and "total free"
// figures come from. Unlimited by default; tests set a budget to drive the
// low-memory paths. Allocation through it fails softly (no block).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Largest single block that can be had now, in bytes (capped at 0x7FFFFFFF
// when unlimited).
uint32_t LargestFreeBlock() noexcept;
// Total free bytes (capped like LargestFreeBlock).
uint32_t TotalFree() noexcept;

// Limits what can still be allocated to budget_bytes; SIZE_MAX: unlimited.
void SetHeapBudget(size_t budget_bytes) noexcept;

// Takes size bytes from the budget and allocates them; nullptr when the
// budget or the machine has no block of that size.
void* HeapAllocate(size_t size) noexcept;
// Gives a block back (size as allocated). Accepts nullptr.
void HeapRelease(void* block, size_t size) noexcept;

// True when size bytes fit the budget now (no allocation made).
bool HeapFits(size_t size) noexcept;
// Takes / gives back budget for memory allocated elsewhere (std containers).
bool HeapReserve(size_t size) noexcept;
void HeapUnreserve(size_t size) noexcept;

// Sets a budget for the life of a scope (tests).
class ScopedHeapBudget {
 public:
  explicit ScopedHeapBudget(size_t budget_bytes) noexcept { SetHeapBudget(budget_bytes); }
  ~ScopedHeapBudget() { SetHeapBudget(SIZE_MAX); }
  ScopedHeapBudget(const ScopedHeapBudget&) = delete;
  ScopedHeapBudget& operator=(const ScopedHeapBudget&) = delete;
};

}  // namespace host
