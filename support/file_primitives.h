// Three small file operations called by name across the system: does a file
// exist, delete a file, and the size of a file by directory search.
//
// Paths are host paths in code page 437, looked up through host::Fs() (each
// component resolved case-insensitively). They are not cut to a fixed length,
// since a cut path names another file; a path longer than the host's limit
// (kMaxHostPathBytes) names no file. Each operation answers only through its
// result and leaves no error behind for the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

// The longest path the host takes, in bytes.
constexpr size_t kMaxFilePathBytes = 4095;

// True when path names an existing file that is neither a directory nor a
// volume label; false for an empty path and on any failure.
bool FileExists(const std::string& path) noexcept;

// Erases the file. It is first opened for reading and writing, as the run's
// files are; a file that cannot be opened that way (a read-only file, for
// one, unless the process may write anyway) is not deleted and gives false.
// True when the file was erased.
bool DeleteFile(const std::string& path) noexcept;

// Size of the first directory entry matching path (wildcards allowed, any
// attribute), 0 when nothing matches; sizes beyond 32 bits give 0xFFFFFFFF.
uint32_t FileSizeOf(const std::string& path) noexcept;

}  // namespace support
