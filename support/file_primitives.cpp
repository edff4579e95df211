/*
 * Screens each path with UsablePath, asks host::Fs(), and folds every failure into false or 0, so
 * a caller cannot tell an unusable path from a failed host call. No state is kept between calls.
 */
#include "support/file_primitives.h"

#include "host/file_system.h"

namespace support {
namespace {

bool UsablePath(const std::string& path) { return !path.empty() && path.size() <= kMaxFilePathBytes; }

}  // namespace

bool FileExists(const std::string& path) noexcept {
  if (!UsablePath(path)) return false;
  uint8_t attributes = 0;
  if (host::Fs().GetAttributes(path, &attributes) != host::kDosOk) return false;
  return (attributes & (host::kAttrVolumeLabel | host::kAttrDirectory)) == 0;
}

bool DeleteFile(const std::string& path) noexcept {
  if (!UsablePath(path)) return false;
  host::FileSystem& fs = host::Fs();
  host::Handle handle = host::kNoHandle;
  if (fs.Open(path, host::OpenMode::ReadWrite, &handle) != host::kDosOk) return false;
  // The open only proves that the file can be written; the handle is given back before Remove
  // runs.
  fs.Close(handle);
  return fs.Remove(path) == host::kDosOk;
}

uint32_t FileSizeOf(const std::string& path) noexcept {
  if (!UsablePath(path)) return 0;
  host::FindState state;
  host::FoundEntry first;
  // FindFirst only sets up the state; the entry itself, and so the size, comes from FindNext.
  if (host::Fs().FindFirst(path, host::kAttrAnyFile, &state) != host::kDosOk ||
      host::Fs().FindNext(&state, &first) != host::kDosOk) {
    return 0;
  }
  const uint64_t size = first.size_bytes;
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

}  // namespace support
