// The heap budget.
#include "host/heap.h"

#include <cstdlib>

namespace host {
namespace {

constexpr uint32_t kReportCap = 0x7FFFFFFF;

bool g_limited = false;
size_t g_remaining = 0;  // bytes left while limited

uint32_t Capped(size_t bytes) {
  return bytes > kReportCap ? kReportCap : static_cast<uint32_t>(bytes);
}

}  // namespace

uint32_t LargestFreeBlock() noexcept { return g_limited ? Capped(g_remaining) : kReportCap; }

uint32_t TotalFree() noexcept { return LargestFreeBlock(); }

void SetHeapBudget(size_t budget_bytes) noexcept {
  // SIZE_MAX means no limit, so it cannot be used as an actual budget.
  g_limited = budget_bytes != SIZE_MAX;
  g_remaining = g_limited ? budget_bytes : 0;
}

bool HeapFits(size_t size) noexcept { return !g_limited || size <= g_remaining; }

bool HeapReserve(size_t size) noexcept {
  if (!HeapFits(size)) return false;
  if (g_limited) g_remaining -= size;
  return true;
}

void HeapUnreserve(size_t size) noexcept {
  // Stops at SIZE_MAX - 1 instead of wrapping: with 10 bytes left, returning SIZE_MAX - 5 gives
  // SIZE_MAX - 1.
  if (g_limited) g_remaining = size > SIZE_MAX - g_remaining ? SIZE_MAX - 1 : g_remaining + size;
}

void* HeapAllocate(size_t size) noexcept {
  if (!HeapFits(size)) return nullptr;
  // malloc may return null for zero bytes; asking for one keeps null as the sign of failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  // Charged only after malloc succeeds, so a failed allocation costs no budget.
  HeapReserve(size);
  return block;
}

// The size must equal the one allocated, or the budget drifts.
void HeapRelease(void* block, size_t size) noexcept {
  if (block == nullptr) return;
  std::free(block);
  HeapUnreserve(size);
}

}  // namespace host
