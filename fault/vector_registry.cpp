/*
 * Keeps a 256-entry table of service pointers, and slots that remember which entry a module
 * replaced and what it held before. A takeover saves the old pointer in its slot before
 * overwriting the entry; a restore copies it back and frees the slot. InitVectorRegistry has to
 * run before the first takeover, because it wipes the slots without putting any vector back.
 */
#include "fault/vector_registry.h"

#include "fault/exit_chain.h"

namespace fault {
namespace {

constexpr int kInterruptCount = 256;

struct VectorSlot {
  uint8_t interrupt = 0;
  InterruptVector saved = nullptr;
  // A second pointer of the slot record; cleared, never used by the restore.
  InterruptVector spare = nullptr;
  bool installed = false;
};

InterruptVector g_vectors[kInterruptCount] = {};
VectorSlot g_slots[kVectorSlots + 1];  // index 0 unused: slots count from 1

bool ValidSlot(int slot) noexcept { return slot >= 1 && slot <= kVectorSlots; }

void VectorRegistryExitProc() { RestoreAllVectors(); }

}  // namespace

InterruptVector GetIntVector(uint8_t interrupt) noexcept { return g_vectors[interrupt]; }
void SetIntVector(uint8_t interrupt, InterruptVector vector) noexcept {
  g_vectors[interrupt] = vector;
}

void InitVectorRegistry() noexcept {
  for (VectorSlot& slot : g_slots) slot = VectorSlot{};
  InstallExitProc(VectorRegistryExitProc);
}

bool TakeOverVector(int slot, uint8_t interrupt, InterruptVector vector) noexcept {
  if (!ValidSlot(slot) || g_slots[slot].installed) return false;
  g_slots[slot] = VectorSlot{interrupt, g_vectors[interrupt], nullptr, true};
  g_vectors[interrupt] = vector;
  return true;
}

void RestoreVector(int slot) noexcept {
  if (!ValidSlot(slot) || !g_slots[slot].installed) return;
  VectorSlot& s = g_slots[slot];
  g_vectors[s.interrupt] = s.saved;
  s.installed = false;
  s.saved = nullptr;
}

void RestoreAllVectors() noexcept {
  // Highest slot first: if slots 1 and 2 took the same interrupt in that order, slot 2 puts back
  // slot 1's vector, then slot 1 the original.
  for (int slot = kVectorSlots; slot >= 1; --slot) RestoreVector(slot);
}

bool VectorSlotInstalled(int slot) noexcept { return ValidSlot(slot) && g_slots[slot].installed; }

}  // namespace fault
