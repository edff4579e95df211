// The host file layer: the DOS file services the system uses, on Linux.
//
// Every path given to or returned by this layer is a host path ("/" separator,
// no drive letters) in code page 437, the system's own character set; the
// real implementation converts to and from the locale's encoding (UTF-8) at
// this boundary. Every call returns a DOS error number (0 for success); errno
// never leaves host/.
//
// Lookups of existing files resolve each path component case-insensitively
// when the exact name does not exist (the exact name first, else the first
// case-insensitive match in byte order). Creating a file uses an existing
// case variant of its name when there is one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_errors.h"

namespace host {

using Handle = int;
constexpr Handle kNoHandle = -1;

enum class OpenMode { Read, Write, ReadWrite };

// DOS attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAnyFile = 0x3F;

struct IoResult {
  uint32_t bytes = 0;
  DosError error = kDosOk;
};

// One directory entry as find first / find next reports it.
struct FoundEntry {
  std::string name;  // the bare name, code page 437
  uint8_t attributes = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint64_t size_bytes = 0;
};

// State of a running directory search; owned by the caller, filled by
// FindFirst and advanced by FindNext.
struct FindState {
  std::vector<FoundEntry> matches;
  size_t next = 0;
};

// Which calls a fault can be attached to (see FaultFileSystem).
enum class FsCall {
  Open,
  Create,
  CreateExclusive,
  Read,
  Write,
  Seek,
  Size,
  Truncate,
  Sync,
  Close,
  Rename,
  Remove,
  GetAttributes,
  SetAttributes,
  SetFileTime,
  FreeSpace,
  FindFirst,
  MakeDir,
  RemoveDir,
  SyncDir,
  Lock,
  kCount
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file (resolved case-insensitively). *out is kNoHandle on
  // failure.
  virtual DosError Open(const std::string& path, OpenMode mode, Handle* out) noexcept = 0;
  // Creates a file, or truncates an existing one (an existing case variant of
  // the name is reused), opened for reading and writing.
  virtual DosError Create(const std::string& path, Handle* out) noexcept = 0;
  // Creates a file that must not exist yet; never follows a symbolic link
  // planted under the name (80 when anything exists there).
  virtual DosError CreateExclusive(const std::string& path, Handle* out) noexcept = 0;
  // Reads and writes loop until all bytes moved, end of file, or an error.
  virtual IoResult Read(Handle h, void* buffer, uint32_t count) noexcept = 0;
  virtual IoResult Write(Handle h, const void* buffer, uint32_t count) noexcept = 0;
  virtual DosError Seek(Handle h, uint64_t offset) noexcept = 0;
  virtual DosError Tell(Handle h, uint64_t* offset) noexcept = 0;
  virtual DosError Size(Handle h, uint64_t* size_bytes) noexcept = 0;
  // Cuts the file at the current position.
  virtual DosError Truncate(Handle h) noexcept = 0;
  // Flushes the file's data to disk (fsync).
  virtual DosError Sync(Handle h) noexcept = 0;
  virtual DosError Close(Handle h) noexcept = 0;
  // Renames atomically, replacing an existing target (the resolved one).
  virtual DosError Rename(const std::string& from, const std::string& to) noexcept = 0;
  virtual DosError Remove(const std::string& path) noexcept = 0;
  virtual DosError GetAttributes(const std::string& path, uint8_t* attributes) noexcept = 0;
  virtual DosError SetAttributes(const std::string& path, uint8_t attributes) noexcept = 0;
  // DOS time and date words of the file's modification time (local time,
  // clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58).
  virtual DosError GetFileTime(const std::string& path, uint16_t* dos_time,
                               uint16_t* dos_date) noexcept = 0;
  virtual DosError SetFileTime(const std::string& path, uint16_t dos_time,
                               uint16_t dos_date) noexcept = 0;
  // Free bytes on the file system that holds path (statvfs), 64 bits.
  virtual DosError FreeSpace(const std::string& path, uint64_t* free_bytes) noexcept = 0;
  // Directory search with DOS wildcards in the last component ("?", "*",
  // "*.*"), matched case-insensitively, honouring the attribute mask the DOS
  // way (normal files always; hidden, system, directory only when asked).
  // 18 (no more files) when nothing matches.
  virtual DosError FindFirst(const std::string& pattern, uint8_t attribute_mask,
                             FindState* state) noexcept = 0;
  virtual DosError FindNext(FindState* state, FoundEntry* entry) noexcept = 0;
  // The path as it exists on disk, each component resolved case-insensitively
  // where the exact name does not exist; components that do not exist are
  // kept as given.
  virtual std::string Resolve(const std::string& path) noexcept = 0;
  virtual DosError GetCurrentDir(std::string* path) noexcept = 0;
  virtual DosError SetCurrentDir(const std::string& path) noexcept = 0;
  virtual DosError MakeDir(const std::string& path) noexcept = 0;
  virtual DosError RemoveDir(const std::string& path) noexcept = 0;
  // Flushes a directory's entries to disk (after a rename inside it).
  virtual DosError SyncDir(const std::string& path) noexcept = 0;
  // Exclusive advisory lock on a directory; waits up to timeout_ms. The lock
  // is held until UnlockDir or process end.
  virtual DosError LockDir(const std::string& path, int timeout_ms, int* lock) noexcept = 0;
  virtual void UnlockDir(int lock) noexcept = 0;
};

// The file layer in use; the real one unless a test installed another.
FileSystem& Fs() noexcept;
// Installs fs as the file layer (nullptr: back to the real one). The caller
// keeps ownership and must keep it alive while installed.
void SetFs(FileSystem* fs) noexcept;

// The real file layer over POSIX.
//
// Test hook for crash tests (read from the environment once, at the first
// call; without these variables the layer behaves as described above):
// - VORN_KILL_AFTER_CALLS=N: when the Nth call of the real layer has been
//   carried out, the process sends itself SIGKILL, as a crash or a power cut
//   at that moment would stop it;
// - VORN_KILL_CALL=KIND: only calls of that kind count towards N; KIND is
//   one of open, create, create-exclusive, read, write, seek, size,
//   truncate, sync, close, rename, remove, get-attributes, set-attributes,
//   set-file-time, free-space, find-first, make-dir, remove-dir, sync-dir,
//   lock (GetFileTime, Tell, FindNext, Resolve and the current directory are
//   not counted);
// - VORN_FS_TRACE=FILE: every counted call appends a line "KIND NTH HANDLE
//   [PATH [PATH]]" to FILE (host encoding), NTH being its number among calls
//   of its kind, so a test can pick the call to stop at.
FileSystem& RealFs() noexcept;

// A file layer that passes every call to another one, except a chosen call:
// the Nth call (1-based) of a kind fails with the chosen error, without
// reaching the wrapped layer. It can also report a fixed free space.
class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& inner) noexcept : inner_(inner) {}

  // The nth call of `call` from now on fails with `error` (0 disarms).
  void FailNth(FsCall call, int nth, DosError error) noexcept;
  // Every call of `call` from the nth on fails with `error`.
  void FailFrom(FsCall call, int nth, DosError error) noexcept;
  // FreeSpace answers this figure instead of asking the wrapped layer.
  void SetFreeSpace(uint64_t free_bytes) noexcept;
  // Calls of a kind seen so far (failed ones included).
  int Calls(FsCall call) const noexcept;
  void Reset() noexcept;

  DosError Open(const std::string& path, OpenMode mode, Handle* out) noexcept override;
  DosError Create(const std::string& path, Handle* out) noexcept override;
  DosError CreateExclusive(const std::string& path, Handle* out) noexcept override;
  IoResult Read(Handle h, void* buffer, uint32_t count) noexcept override;
  IoResult Write(Handle h, const void* buffer, uint32_t count) noexcept override;
  DosError Seek(Handle h, uint64_t offset) noexcept override;
  DosError Tell(Handle h, uint64_t* offset) noexcept override;
  DosError Size(Handle h, uint64_t* size_bytes) noexcept override;
  DosError Truncate(Handle h) noexcept override;
  DosError Sync(Handle h) noexcept override;
  DosError Close(Handle h) noexcept override;
  DosError Rename(const std::string& from, const std::string& to) noexcept override;
  DosError Remove(const std::string& path) noexcept override;
  DosError GetAttributes(const std::string& path, uint8_t* attributes) noexcept override;
  DosError SetAttributes(const std::string& path, uint8_t attributes) noexcept override;
  DosError GetFileTime(const std::string& path, uint16_t* dos_time,
                       uint16_t* dos_date) noexcept override;
  DosError SetFileTime(const std::string& path, uint16_t dos_time,
                       uint16_t dos_date) noexcept override;
  DosError FreeSpace(const std::string& path, uint64_t* free_bytes) noexcept override;
  DosError FindFirst(const std::string& pattern, uint8_t attribute_mask,
                     FindState* state) noexcept override;
  DosError FindNext(FindState* state, FoundEntry* entry) noexcept override;
  std::string Resolve(const std::string& path) noexcept override;
  DosError GetCurrentDir(std::string* path) noexcept override;
  DosError SetCurrentDir(const std::string& path) noexcept override;
  DosError MakeDir(const std::string& path) noexcept override;
  DosError RemoveDir(const std::string& path) noexcept override;
  DosError SyncDir(const std::string& path) noexcept override;
  DosError LockDir(const std::string& path, int timeout_ms, int* lock) noexcept override;
  void UnlockDir(int lock) noexcept override;

 private:
  // Counts the call; gives the error it must fail with, or 0.
  DosError Check(FsCall call) noexcept;

  struct Fault {
    int nth = 0;
    bool from_on = false;
    DosError error = kDosOk;
  };
  FileSystem& inner_;
  int calls_[static_cast<int>(FsCall::kCount)] = {};
  Fault faults_[static_cast<int>(FsCall::kCount)] = {};
  std::optional<uint64_t> free_space_;
};

// Installs a file layer for the life of a scope (tests).
class ScopedFs {
 public:
  explicit ScopedFs(FileSystem& fs) noexcept { SetFs(&fs); }
  ~ScopedFs() { SetFs(nullptr); }
  ScopedFs(const ScopedFs&) = delete;
  ScopedFs& operator=(const ScopedFs&) = delete;
};

}  // namespace host
