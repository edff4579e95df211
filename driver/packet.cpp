#include "driver/packet.h"

#include <algorithm>

#include "host/file_system.h"
#include "host/heap.h"
#include "host/process.h"
#include "support/coding.h"
#include "support/file_primitives.h"

namespace driver {
namespace {

// The executable header as read: enough bytes for the DOS header (whose
// signature, last-page count and page count stand at offsets 0, 2 and 4)
// and for the ELF header of either class.
constexpr uint32_t kHeaderReadBytes = 64;

// DOS executable header.
constexpr uint16_t kMzSignature = 0x5A4D;  // "MZ"
constexpr size_t kMzLastPageAt = 2;
constexpr size_t kMzPagesAt = 4;
constexpr uint32_t kMzHeaderBytes = 6;
constexpr uint64_t kMzPageBytes = 512;

// ELF identification: magic, then class (32 or 64 bits) and byte order.
constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr size_t kElfClassAt = 4;
constexpr size_t kElfDataAt = 5;
constexpr uint8_t kElfClass32 = 1;
constexpr uint8_t kElfClass64 = 2;
constexpr uint8_t kElfLittleEndian = 1;
constexpr uint8_t kElfBigEndian = 2;
// A section of this type occupies no space in the file.
constexpr uint32_t kElfSectionNoBits = 8;

// Where the fields that bound the image stand, per ELF class. Offsets and
// sizes are `word` bytes wide; entry sizes and counts are 16 bits.
struct ElfLayout {
  uint32_t header_bytes;
  size_t word;
  size_t phoff_at, shoff_at, phentsize_at, phnum_at, shentsize_at, shnum_at;
  size_t ph_offset_at, ph_filesz_at, ph_min_bytes;  // in a program header
  size_t sh_type_at, sh_offset_at, sh_size_at, sh_min_bytes;  // in a section header
};
constexpr ElfLayout kElf32 = {52, 4, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 4, 16, 32, 4, 16, 20, 40};
constexpr ElfLayout kElf64 = {64, 8, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 8, 32, 56, 4, 24, 32, 64};
constexpr size_t kMaxElfEntryBytes = 64;

uint64_t Field(const uint8_t* bytes, size_t width, bool big_endian) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    const size_t at = big_endian ? i : width - 1 - i;
    value = (value << 8) | bytes[at];
  }
  return value;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Reads count bytes at offset; false unless all of them came.
bool ReadAt(host::Handle h, uint64_t offset, uint8_t* bytes, uint32_t count) {
  host::FileSystem& fs = host::Fs();
  if (fs.Seek(h, offset) != host::kDosOk) return false;
  const host::IoResult got = fs.Read(h, bytes, count);
  return got.error == host::kDosOk && got.bytes == count;
}

// The end of an ELF image; false when the header or its tables are damaged.
bool ElfImageEnd(host::Handle h, const uint8_t* header, uint64_t file_size, uint64_t* end) {
  const uint8_t elf_class = header[kElfClassAt];
  const uint8_t data = header[kElfDataAt];
  if ((elf_class != kElfClass32 && elf_class != kElfClass64) ||
      (data != kElfLittleEndian && data != kElfBigEndian)) {
    return false;
  }
  const ElfLayout& l = elf_class == kElfClass64 ? kElf64 : kElf32;
  const bool big = data == kElfBigEndian;
  const uint64_t phoff = Field(header + l.phoff_at, l.word, big);
  const uint64_t shoff = Field(header + l.shoff_at, l.word, big);
  const uint64_t phentsize = Field(header + l.phentsize_at, 2, big);
  const uint64_t phnum = Field(header + l.phnum_at, 2, big);
  const uint64_t shentsize = Field(header + l.shentsize_at, 2, big);
  uint64_t shnum = Field(header + l.shnum_at, 2, big);

  uint8_t entry[kMaxElfEntryBytes];
  uint64_t image_end = l.header_bytes;

  if (phnum > 0) {
    if (phentsize < l.ph_min_bytes || phoff > file_size) return false;
    image_end = std::max(image_end, phoff + phnum * phentsize);
    for (uint64_t i = 0; i < phnum; ++i) {
      if (!ReadAt(h, phoff + i * phentsize, entry, static_cast<uint32_t>(l.ph_min_bytes))) return false;
      const uint64_t offset = Field(entry + l.ph_offset_at, l.word, big);
      const uint64_t size = Field(entry + l.ph_filesz_at, l.word, big);
      image_end = std::max(image_end, SaturatingAdd(offset, size));
    }
  }

  if (shoff != 0) {
    if (shentsize < l.sh_min_bytes || shoff > file_size) return false;
    // With very many sections the count stands in the size of section 0.
    if (shnum == 0) {
      if (!ReadAt(h, shoff, entry, static_cast<uint32_t>(l.sh_min_bytes))) return false;
      shnum = Field(entry + l.sh_size_at, l.word, big);
      if (shnum > (file_size - shoff) / shentsize) return false;
    }
    image_end = std::max(image_end, shoff + shnum * shentsize);
    for (uint64_t i = 0; i < shnum; ++i) {
      if (!ReadAt(h, shoff + i * shentsize, entry, static_cast<uint32_t>(l.sh_min_bytes))) return false;
      if (Field(entry + l.sh_type_at, 4, big) == kElfSectionNoBits) continue;
      const uint64_t offset = Field(entry + l.sh_offset_at, l.word, big);
      const uint64_t size = Field(entry + l.sh_size_at, l.word, big);
      image_end = std::max(image_end, SaturatingAdd(offset, size));
    }
  }
  *end = image_end;
  return true;
}

uint64_t MzImageEnd(const uint8_t* header) {
  const uint64_t last_page = support::DecodeFixed16(header + kMzLastPageAt);
  const uint64_t pages = support::DecodeFixed16(header + kMzPagesAt);
  if (pages == 0) return 0;
  return last_page == 0 ? pages * kMzPageBytes : (pages - 1) * kMzPageBytes + last_page;
}

PacketState g_packet;

}  // namespace

PacketLocation LocatePacket(const std::string& path) noexcept {
  PacketLocation location;
  if (path.empty() || path.size() > support::kMaxFilePathBytes) return location;
  host::FileSystem& fs = host::Fs();
  host::Handle h = host::kNoHandle;
  // Read access only: a running executable cannot be opened for writing on
  // the host, and an installed one is seldom writable by its user.
  if (fs.Open(path, host::OpenMode::Read, &h) != host::kDosOk) return location;
  uint64_t size = 0;
  uint8_t header[kHeaderReadBytes] = {};
  const bool sized = fs.Size(h, &size) == host::kDosOk;
  const host::IoResult got = sized ? fs.Read(h, header, kHeaderReadBytes) : host::IoResult{0, host::kIoReadPastEof};
  if (sized && got.error == host::kDosOk) {
    location.file_size = size;
    if (got.bytes >= kMzHeaderBytes && support::DecodeFixed16(header) == kMzSignature) {
      location.packet_offset = MzImageEnd(header);
    } else if (got.bytes >= kElf32.header_bytes && std::equal(kElfMagic, kElfMagic + 4, header)) {
      uint64_t end = 0;
      if (got.bytes >= (header[kElfClassAt] == kElfClass64 ? kElf64.header_bytes : kElf32.header_bytes) &&
          ElfImageEnd(h, header, size, &end)) {
        location.packet_offset = end;
      }
    }
  }
  fs.Close(h);
  location.has_tail = location.packet_offset < location.file_size;
  return location;
}

bool CopyPacket(const std::string& source, const std::string& target, uint64_t offset) noexcept {
  if (source.size() > support::kMaxFilePathBytes || target.size() > support::kMaxFilePathBytes) return false;
  const uint32_t buffer_bytes = std::min(kMaxCopyBufferBytes, host::LargestFreeBlock());
  if (buffer_bytes == 0) return false;
  auto* buffer = static_cast<uint8_t*>(host::HeapAllocate(buffer_bytes));
  if (buffer == nullptr) return false;

  host::FileSystem& fs = host::Fs();
  host::Handle in = host::kNoHandle;
  host::Handle out = host::kNoHandle;
  host::DosError error = fs.Open(source, host::OpenMode::Read, &in);
  if (error == host::kDosOk) error = fs.Create(target, &out);
  if (error == host::kDosOk) error = fs.Seek(in, offset);
  while (error == host::kDosOk) {
    const host::IoResult got = fs.Read(in, buffer, buffer_bytes);
    if (got.error != host::kDosOk) {
      error = got.error;
      break;
    }
    const host::IoResult put = fs.Write(out, buffer, got.bytes);
    if (put.error != host::kDosOk) {
      error = put.error;
    } else if (put.bytes < got.bytes) {
      error = host::kIoDiskFull;
    } else if (got.bytes < buffer_bytes) {
      break;
    }
  }
  host::HeapRelease(buffer, buffer_bytes);
  if (in != host::kNoHandle) fs.Close(in);
  if (out != host::kNoHandle) {
    const host::DosError closed = fs.Close(out);
    if (error == host::kDosOk) error = closed;
    // A part of a packet is no packet: what was written goes again.
    if (error != host::kDosOk) fs.Remove(target);
  }
  return error == host::kDosOk;
}

PrepareOutcome PreparePacket() noexcept {
  const std::string work_dir = host::WorkDir();
  g_packet.work_file_name = work_dir.empty() ? std::string() : work_dir + "/" + kWorkFileName;
  g_packet.own_path = host::OwnPath();
  const PacketLocation location = LocatePacket(g_packet.own_path);
  g_packet.file_size = location.file_size;
  g_packet.packet_offset = location.packet_offset;

  // The packet's size counts twice: the work file, then the snippets it
  // gives to the collection.
  const uint64_t listed_size = support::FileSizeOf(g_packet.own_path);
  const uint64_t needed = listed_size > location.packet_offset ? (listed_size - location.packet_offset) * 2 : 0;
  uint64_t free_bytes = 0;
  if (host::Fs().FreeSpace(work_dir.empty() ? std::string(".") : work_dir, &free_bytes) != host::kDosOk) {
    free_bytes = 0;
  }
  if (free_bytes < needed) return PrepareOutcome{false, needed};

  if (!location.has_tail) {
    g_packet.work_file_name = kFallbackArchive;
  } else if (!g_packet.work_file_name.empty()) {
    CopyPacket(g_packet.own_path, g_packet.work_file_name, location.packet_offset);
  }
  return PrepareOutcome{};
}

void CleanUpWorkFile() noexcept {
  const std::string& name = g_packet.work_file_name;
  if (name.empty() || name.find(kFallbackMark) != std::string::npos) return;
  support::DeleteFile(name);
}

const PacketState& Packet() noexcept { return g_packet; }

void SetWorkFileName(const std::string& name) noexcept { g_packet.work_file_name = name; }

}  // namespace driver
