/*
 * Tests for a file by its attributes alone, without opening it; an empty path never reaches the
 * host.
 */
#include "env/files_internal.h"

#include <cstdint>

#include "host/file_system.h"

namespace env {

bool FileExists(const std::string& path) noexcept {
  if (path.empty()) return false;
  uint8_t attributes = 0;
  if (host::Fs().GetAttributes(path, &attributes) != host::kDosOk) return false;
  return (attributes & (host::kAttrDirectory | host::kAttrVolumeLabel)) == 0;
}

}  // namespace env
