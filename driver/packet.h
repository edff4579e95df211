// The update packet: the archive carried behind the installer's program
// image, found by the executable's own header and copied out into the work
// file, which the archive engine then opens by name.
//
// Where the image ends: for a DOS executable ("MZ") the header's page counts
// give it; for an ELF executable it is the end of the ELF image (the largest
// of: end of the section header table, end of every program segment, end of
// every section that occupies file space); any other file has its image end
// at offset 0. An installer is therefore made by plain concatenation:
//   cat vorn-update PACKET.VRN > installer
#pragma once

#include <cstdint>
#include <string>

namespace driver {

// The work file's name, inside the run's private work directory.
constexpr char kWorkFileName[] = "VORN9705.DDD";
// The archive used as the packet when the executable carries none; it is
// never deleted (nor is any work file whose path holds kFallbackMark).
constexpr char kFallbackArchive[] = "/VORN/FILES/GREPVORN.VRN";
constexpr char kFallbackMark[] = "GREPVORN";
// The copy buffer's largest size, in bytes.
constexpr uint32_t kMaxCopyBufferBytes = 65521;

struct PacketLocation {
  uint64_t file_size = 0;      // 0 when the file cannot be opened
  uint64_t packet_offset = 0;  // where the program image ends
  bool has_tail = false;       // bytes follow the image
};

// Reads path's size and executable header. Size and offset are 0 when the
// file cannot be opened or read; the offset is 0 for a file that is neither
// a DOS nor an ELF executable, or whose ELF header is damaged.
PacketLocation LocatePacket(const std::string& path) noexcept;

// Copies source from offset to its end into a newly created (or truncated)
// target, through one buffer of at most kMaxCopyBufferBytes, or of the heap
// budget's largest free block when that is smaller. True when every byte
// was copied; on failure nothing is left under the target name.
bool CopyPacket(const std::string& source, const std::string& target, uint64_t offset) noexcept;

struct PrepareOutcome {
  bool ready = true;
  // When not ready: bytes the work directory's file system must have free
  // (twice the packet's size).
  uint64_t needed_bytes = 0;
};

// Locates the packet behind the program's own path, checks that the work
// directory's file system can take twice its size (equal passes; nothing is
// written otherwise), and copies it into the work file. Without a tail the
// fallback archive becomes the work file and nothing is copied. Ready also
// when the copy failed: the caller checks that the work file exists.
PrepareOutcome PreparePacket() noexcept;

// Deletes the work file at the end of the run, unless its path contains
// kFallbackMark (case-sensitive). The result is ignored.
void CleanUpWorkFile() noexcept;

// What PreparePacket found, for the rest of the run.
struct PacketState {
  std::string work_file_name;  // "" when no work directory could be made
  std::string own_path;
  uint64_t packet_offset = 0;
  uint64_t file_size = 0;
};
const PacketState& Packet() noexcept;
// The driver points the work file elsewhere when it finds the packet in
// another place.
void SetWorkFileName(const std::string& name) noexcept;

}  // namespace driver
