// The file layer that fails a chosen call.
#include "host/file_system.h"

namespace host {

namespace {
// Enumerators count from zero, so each kind is its own array slot and kCount is the array size.
int Index(FsCall call) { return static_cast<int>(call); }
}  // namespace

// nth counts from the calls already seen: after 3 reads, FailNth(FsCall::Read, 2, error) stores 5,
// so the fifth read fails. Each kind has one fault slot, so arming again, here or through
// FailFrom, replaces the earlier fault.
void FaultFileSystem::FailNth(FsCall call, int nth, DosError error) noexcept {
  faults_[Index(call)] = Fault{calls_[Index(call)] + nth, false, error};
}

// Uses the same relative count as FailNth, but the fault stays in force until it is replaced or
// Reset clears it.
void FaultFileSystem::FailFrom(FsCall call, int nth, DosError error) noexcept {
  faults_[Index(call)] = Fault{calls_[Index(call)] + nth, true, error};
}

void FaultFileSystem::SetFreeSpace(uint64_t free_bytes) noexcept { free_space_ = free_bytes; }

int FaultFileSystem::Calls(FsCall call) const noexcept { return calls_[Index(call)]; }

// Clears the counters and the fixed free space along with the faults, so numbering starts again at
// 1. The installed layer and its open handles are not touched.
void FaultFileSystem::Reset() noexcept {
  for (int i = 0; i < Index(FsCall::kCount); ++i) {
    calls_[i] = 0;
    faults_[i] = Fault{};
  }
  free_space_.reset();
}

// Counts first, so the first call is number 1 and calls are counted even with no fault armed. With
// nth 5, a single fault hits call 5 only, while a from_on fault lets 4 calls through and fails 5,
// 6 and later ones. Counters only grow between resets, so a single fault cannot hit twice.
DosError FaultFileSystem::Check(FsCall call) noexcept {
  const int seen = ++calls_[Index(call)];
  const Fault& fault = faults_[Index(call)];
  if (fault.error == kDosOk || fault.nth <= 0) return kDosOk;
  const bool hit = fault.from_on ? seen >= fault.nth : seen == fault.nth;
  return hit ? fault.error : kDosOk;
}

DosError FaultFileSystem::Open(const std::string& path, OpenMode mode, Handle* out) noexcept {
  *out = kNoHandle;
  // kDosOk is 0, so the branch is taken only for an injected error; the handle was already set to
  // kNoHandle, since the wrapped layer will not do it.
  if (DosError e = Check(FsCall::Open)) return e;
  return inner_.Open(path, mode, out);
}

DosError FaultFileSystem::Create(const std::string& path, Handle* out) noexcept {
  *out = kNoHandle;
  if (DosError e = Check(FsCall::Create)) return e;
  return inner_.Create(path, out);
}

DosError FaultFileSystem::CreateExclusive(const std::string& path, Handle* out) noexcept {
  *out = kNoHandle;
  if (DosError e = Check(FsCall::CreateExclusive)) return e;
  return inner_.CreateExclusive(path, out);
}

IoResult FaultFileSystem::Read(Handle h, void* buffer, uint32_t count) noexcept {
  // An injected failure reports zero bytes and leaves the wrapped file's position alone; a partial
  // transfer is not imitated.
  if (DosError e = Check(FsCall::Read)) return IoResult{0, e};
  return inner_.Read(h, buffer, count);
}

IoResult FaultFileSystem::Write(Handle h, const void* buffer, uint32_t count) noexcept {
  if (DosError e = Check(FsCall::Write)) return IoResult{0, e};
  return inner_.Write(h, buffer, count);
}

DosError FaultFileSystem::Seek(Handle h, uint64_t offset) noexcept {
  if (DosError e = Check(FsCall::Seek)) return e;
  return inner_.Seek(h, offset);
}

// Tell has no FsCall kind, so it is neither counted nor able to fail by injection.
DosError FaultFileSystem::Tell(Handle h, uint64_t* offset) noexcept { return inner_.Tell(h, offset); }

DosError FaultFileSystem::Size(Handle h, uint64_t* size_bytes) noexcept {
  if (DosError e = Check(FsCall::Size)) return e;
  return inner_.Size(h, size_bytes);
}

DosError FaultFileSystem::Truncate(Handle h) noexcept {
  if (DosError e = Check(FsCall::Truncate)) return e;
  return inner_.Truncate(h);
}

DosError FaultFileSystem::Sync(Handle h) noexcept {
  if (DosError e = Check(FsCall::Sync)) return e;
  return inner_.Sync(h);
}

DosError FaultFileSystem::Close(Handle h) noexcept {
  if (DosError e = Check(FsCall::Close)) {
    // The handle is gone all the same, as a failed close leaves it on the host.
    inner_.Close(h);
    // The chosen error wins over the result of the real close. The caller must treat the handle as
    // closed and not close it again.
    return e;
  }
  return inner_.Close(h);
}

DosError FaultFileSystem::Rename(const std::string& from, const std::string& to) noexcept {
  if (DosError e = Check(FsCall::Rename)) return e;
  return inner_.Rename(from, to);
}

DosError FaultFileSystem::Remove(const std::string& path) noexcept {
  if (DosError e = Check(FsCall::Remove)) return e;
  return inner_.Remove(path);
}

DosError FaultFileSystem::GetAttributes(const std::string& path, uint8_t* attributes) noexcept {
  if (DosError e = Check(FsCall::GetAttributes)) return e;
  return inner_.GetAttributes(path, attributes);
}

DosError FaultFileSystem::SetAttributes(const std::string& path, uint8_t attributes) noexcept {
  if (DosError e = Check(FsCall::SetAttributes)) return e;
  return inner_.SetAttributes(path, attributes);
}

// Passed straight through uncounted; only SetFileTime has a kind.
DosError FaultFileSystem::GetFileTime(const std::string& path, uint16_t* dos_time, uint16_t* dos_date) noexcept {
  return inner_.GetFileTime(path, dos_time, dos_date);
}

DosError FaultFileSystem::SetFileTime(const std::string& path, uint16_t dos_time, uint16_t dos_date) noexcept {
  if (DosError e = Check(FsCall::SetFileTime)) return e;
  return inner_.SetFileTime(path, dos_time, dos_date);
}

DosError FaultFileSystem::FreeSpace(const std::string& path, uint64_t* free_bytes) noexcept {
  // An injected error takes precedence over the fixed figure. That figure is optional, so 0 is a
  // valid setting meaning a full disk, and it is given for whatever path is asked.
  if (DosError e = Check(FsCall::FreeSpace)) return e;
  if (free_space_) {
    *free_bytes = *free_space_;
    return kDosOk;
  }
  return inner_.FreeSpace(path, free_bytes);
}

DosError FaultFileSystem::FindFirst(const std::string& pattern, uint8_t attribute_mask, FindState* state) noexcept {
  // Empties the state so that a caller reusing it cannot walk on through the matches of an earlier
  // search.
  if (DosError e = Check(FsCall::FindFirst)) {
    state->matches.clear();
    state->next = 0;
    return e;
  }
  return inner_.FindFirst(pattern, attribute_mask, state);
}

// Not counted: a fault can stop a search at FindFirst, not midway.
DosError FaultFileSystem::FindNext(FindState* state, FoundEntry* entry) noexcept {
  return inner_.FindNext(state, entry);
}

std::string FaultFileSystem::Resolve(const std::string& path) noexcept { return inner_.Resolve(path); }

DosError FaultFileSystem::GetCurrentDir(std::string* path) noexcept { return inner_.GetCurrentDir(path); }

DosError FaultFileSystem::SetCurrentDir(const std::string& path) noexcept { return inner_.SetCurrentDir(path); }

DosError FaultFileSystem::MakeDir(const std::string& path) noexcept {
  if (DosError e = Check(FsCall::MakeDir)) return e;
  return inner_.MakeDir(path);
}

DosError FaultFileSystem::RemoveDir(const std::string& path) noexcept {
  if (DosError e = Check(FsCall::RemoveDir)) return e;
  return inner_.RemoveDir(path);
}

DosError FaultFileSystem::SyncDir(const std::string& path) noexcept {
  if (DosError e = Check(FsCall::SyncDir)) return e;
  return inner_.SyncDir(path);
}

DosError FaultFileSystem::LockDir(const std::string& path, int timeout_ms, int* lock) noexcept {
  *lock = -1;
  // Counted under FsCall::Lock; an injected failure returns at once, without waiting for
  // timeout_ms, and leaves the lock at -1.
  if (DosError e = Check(FsCall::Lock)) return e;
  return inner_.LockDir(path, timeout_ms, lock);
}

void FaultFileSystem::UnlockDir(int lock) noexcept { inner_.UnlockDir(lock); }

}  // namespace host
