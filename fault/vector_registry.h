// The interrupt vector registry: up to 20 interrupt vectors that modules have
// taken over, put back at program end by the registry's exit procedure.
//
// The host has no interrupt vectors, so the machine's vector table is kept
// here as 256 service pointers that a module can look up and replace.
#pragma once

#include <cstdint>

namespace fault {

using InterruptVector = void (*)();

constexpr int kVectorSlots = 20;  // slots are numbered 1 to kVectorSlots

// The vector table (all entries nullptr at start).
InterruptVector GetIntVector(uint8_t interrupt) noexcept;
void SetIntVector(uint8_t interrupt, InterruptVector vector) noexcept;

// Clears every slot and chains the registry's exit procedure, which runs
// RestoreAllVectors.
void InitVectorRegistry() noexcept;

// Takes over `interrupt` in slot `slot`: the current vector is saved in the
// slot, the slot is marked installed, and `vector` goes into the table.
// False (nothing changed) for a slot outside 1..20 or one already in use.
bool TakeOverVector(int slot, uint8_t interrupt, InterruptVector vector) noexcept;

// Slot 1..20 (others: nothing happens). An installed slot puts its saved
// vector back into its interrupt and becomes empty; an empty slot does
// nothing.
void RestoreVector(int slot) noexcept;
// RestoreVector for slots 20 down to 1.
void RestoreAllVectors() noexcept;

bool VectorSlotInstalled(int slot) noexcept;

}  // namespace fault
