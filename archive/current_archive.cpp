/*
 * Keeps one record of the archive in use and routes the file work through it. Opening searches the
 * start of the file for a method id and derives the first header's offset from it; ReadNextHeader
 * then steps the cursor from entry to entry, holding the sizes against the file's length before it
 * moves on. Reading the trailer counts back from the end of the file, while writing it first walks
 * the entries to find where they stop. That walk rewinds the shared cursor, so a caller in the
 * middle of its own walk loses its place.
 */
#include "archive/current_archive.h"

#include <cstring>

namespace archive {
namespace {

CurrentArchive g_current;

// The extension a new archive's name gets when it has none.
constexpr char kDefaultExtension[] = ".LZH";

// Bytes 2, 3 and 4 of a header: the first three characters of a method id.
constexpr size_t kMethodPrefixLength = 3;

// The search starts after the last slash, so a dot in a directory does not count: "A.B/NEW" has no
// extension, while "NEW." has one.
bool HasExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.find('.', base) != std::string::npos;
}

// Offset of the first entry in the bytes read from the start of a file, or -1.
// A method id is "-" "v" x x "-"; it stands two bytes into its header.
int64_t FindFirstEntry(const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i + kMethodLength < count; ++i) {
    if (bytes[i] == '-' && bytes[i + 1] == 'v' && bytes[i + 4] == '-') {
      // Signed, so that an id at position 0 gives -2 rather than wrapping; an id at position 30
      // gives 28.
      return static_cast<int64_t>(i) - static_cast<int64_t>(kMethodOffset);
    }
  }
  return -1;
}

}  // namespace

CurrentArchive& Current() noexcept { return g_current; }

void ResetCurrentArchive() noexcept {
  // Closing comes first: overwriting the record would lose the handle while the file is still
  // open.
  CloseArchive();
  g_current = CurrentArchive{};
}

bool IsArchiveFile(const std::string& name) noexcept {
  host::Handle h = host::kNoHandle;
  if (host::Fs().Open(name, host::OpenMode::Read, &h) != host::kDosOk) return false;
  // The buffer starts as zeros and the read's result is not looked at: bytes that a short read
  // leaves out fail the comparison. Unlike OpenArchive, the test looks at one fixed position, so
  // an id further into the file does not count here.
  uint8_t bytes[kMethodOffset + kMethodPrefixLength] = {};
  host::Fs().Read(h, bytes, sizeof bytes);
  host::Fs().Close(h);
  return std::memcmp(bytes + kMethodOffset, kMethodCompressed, kMethodPrefixLength) == 0;
}

void OpenArchive(const std::string& name, host::OpenMode mode) noexcept {
  CloseArchive();
  CurrentArchive& a = g_current;
  a.archiveName = name;
  a.isNew = false;
  a.status = host::Fs().Open(name, mode, &a.file);
  if (a.status != kStatusOk) {
    a.file = host::kNoHandle;
    return;
  }
  // A failure from here on leaves the file open and the offsets of the previous archive in place,
  // so callers must test status before they walk.
  uint8_t bytes[kEntrySearchLength];
  const host::IoResult read = host::Fs().Read(a.file, bytes, sizeof bytes);
  a.status = read.error;
  if (a.status != kStatusOk) return;
  // A method id at position 0 or 1 would put the first header before the
  // start of the file: such a file is not an archive.
  const int64_t first = FindFirstEntry(bytes, read.bytes);
  if (first < 0) {
    a.status = kStatusNotAnArchive;
    return;
  }
  a.firstEntryOffset = static_cast<uint32_t>(first);
  a.cursor = a.firstEntryOffset;
}

void CreateArchive(const std::string& name) noexcept {
  std::string full = name;
  if (!HasExtension(full)) full += kDefaultExtension;
  CurrentArchive& a = g_current;
  // A local handle keeps the probe apart from the current archive, whose own file stays open when
  // the name is taken.
  host::Handle h = host::kNoHandle;
  if (host::Fs().Open(full, host::OpenMode::Read, &h) == host::kDosOk) {
    host::Fs().Close(h);
    a.status = kStatusCannotCreate;
    return;
  }
  CloseArchive();
  a.archiveName = full;
  a.isNew = true;
  a.status = kStatusOk;
}

void CloseArchive() noexcept {
  if (g_current.file == host::kNoHandle) return;
  host::Fs().Close(g_current.file);
  g_current.file = host::kNoHandle;
}

bool ReadNextHeader(EntryHeader* header, uint32_t* data_offset) noexcept {
  CurrentArchive& a = g_current;
  if (a.file == host::kNoHandle) {
    a.status = kStatusFileNotOpen;
    return false;
  }
  // Seeking on every call lets callers read bodies elsewhere in the file between two headers.
  a.status = host::Fs().Seek(a.file, a.cursor);
  if (a.status != kStatusOk) return false;

  uint8_t fixed[kFixedHeaderLength] = {};
  const host::IoResult read = host::Fs().Read(a.file, fixed, sizeof fixed);
  a.status = read.error;
  // The end byte may be the last byte of the file, so this test comes before those that need a
  // longer header and accepts a read of a single byte.
  if (a.status == kStatusOk && read.bytes > 0 && fixed[kHeaderSizeOffset] == kEndByte) return false;
  // Nothing at all where a header or the end byte should stand: the archive
  // was cut short, and must not pass for a complete one.
  if (a.status != kStatusOk || read.bytes == 0 || fixed[kMethodOffset] != '-' ||
      fixed[kMethodOffset + kMethodLength - 1] != '-') {
    a.status = kStatusBadFormat;
    return false;
  }
  const uint8_t name_length = fixed[kNameLengthOffset];
  if (name_length > kMaxStoredNameLength) {
    a.status = kStatusBadFormat;
    return false;
  }
  try {
    DecodeFixedHeader(fixed, header);
    header->storedName.assign(name_length, '\0');
  } catch (...) {
    a.status = kStatusOutOfMemory;
    return false;
  }
  uint8_t crc[kDataCrcLength] = {};
  host::IoResult name_read = host::Fs().Read(a.file, header->storedName.data(), name_length);
  if (name_read.error == kStatusOk && name_read.bytes < name_length) name_read.error = kStatusReadPastEof;
  if (name_read.error == kStatusOk) {
    name_read = host::Fs().Read(a.file, crc, sizeof crc);
    if (name_read.error == kStatusOk && name_read.bytes < sizeof crc) name_read.error = kStatusReadPastEof;
  }
  a.status = name_read.error;
  if (a.status != kStatusOk) return false;
  header->dataCrc = static_cast<uint16_t>(crc[0] | (crc[1] << 8));

  // Summed in 64 bits: a cursor of 100 and a packedSize of 0xFFFFFFFF would wrap in 32 bits and
  // point back near the start of the file.
  const uint64_t body = static_cast<uint64_t>(a.cursor) + kHeaderOverhead + name_length;
  const uint64_t next = body + header->packedSize;
  // Sizes that would carry the cursor past the end of the file (or around
  // 32 bits) describe a damaged header; following them would loop or read
  // foreign bytes as headers.
  uint64_t file_size = 0;
  a.status = host::Fs().Size(a.file, &file_size);
  if (a.status != kStatusOk) return false;
  if (next > UINT32_MAX || next > file_size) {
    a.status = kStatusBadFormat;
    return false;
  }
  *data_offset = static_cast<uint32_t>(body);
  a.cursor = static_cast<uint32_t>(next);
  // The checksum is recomputed from the decoded header and tested last, so *data_offset is already
  // set when this fails; the return value must be checked first.
  if (HeaderChecksum(*header) != fixed[kHeaderChecksumOffset]) {
    a.status = kStatusBadFormat;
    return false;
  }
  return true;
}

uint32_t FindEndOfEntries() noexcept {
  CurrentArchive& a = g_current;
  a.cursor = a.firstEntryOffset;
  a.entriesWalked = 0;
  EntryHeader header;
  uint32_t data_offset = 0;
  while (a.status == kStatusOk && ReadNextHeader(&header, &data_offset)) ++a.entriesWalked;
  // Meaningful only with status kStatusOk: an end byte at 500 gives 501, but a status set
  // beforehand stops the loop at once and gives firstEntryOffset + 1.
  return a.cursor + 1;
}

void ReadTrailer(ArchiveTrailer* trailer) noexcept {
  CurrentArchive& a = g_current;
  try {
    trailer->banner = kBannerText;
    trailer->title = kUntitled;
  } catch (...) {
    if (a.status == kStatusOk) a.status = kStatusOutOfMemory;
    return;
  }
  trailer->entryCount = 0;
  if (a.file == host::kNoHandle) return;
  uint64_t file_size = 0;
  const host::DosError size_error = host::Fs().Size(a.file, &file_size);
  if (size_error != host::kDosOk) {
    if (a.status == kStatusOk) a.status = size_error;
    return;
  }
  if (file_size == 0) return;

  uint8_t bytes[kTrailerLength] = {};
  host::DosError error = host::kDosOk;
  // Checked first because the unsigned subtraction below would wrap for a file shorter than the
  // record.
  if (file_size < kTrailerLength) {
    error = kStatusReadPastEof;
  } else {
    error = host::Fs().Seek(a.file, file_size - kTrailerLength);
    if (error == host::kDosOk) {
      const host::IoResult read = host::Fs().Read(a.file, bytes, sizeof bytes);
      error = read.error;
      if (error == host::kDosOk && read.bytes < sizeof bytes) error = kStatusReadPastEof;
    }
  }
  // An earlier failure keeps its place in status and also holds back the record just read, leaving
  // the defaults.
  if (a.status == kStatusOk) a.status = error;
  if (a.status != kStatusOk) return;
  try {
    ArchiveTrailer local;
    local.DecodeFrom(bytes);
    if (!BannerHasMarker(local.banner)) {
      a.status = kStatusNotAnArchive;
      return;
    }
    *trailer = local;
  } catch (...) {
    a.status = kStatusOutOfMemory;
  }
}

void WriteTrailer(ArchiveTrailer* trailer, uint32_t count) noexcept {
  CurrentArchive& a = g_current;
  if (a.file == host::kNoHandle) return;
  uint64_t file_size = 0;
  const host::DosError size_error = host::Fs().Size(a.file, &file_size);
  if (size_error != host::kDosOk) {
    if (a.status == kStatusOk) a.status = size_error;
    return;
  }
  if (file_size == 0) return;
  try {
    trailer->banner = kBannerText;
  } catch (...) {
    if (a.status == kStatusOk) a.status = kStatusOutOfMemory;
  }
  if (a.status != kStatusOk) return;
  const uint32_t end = FindEndOfEntries();
  if (a.status != kStatusOk) return;
  // Only 16 bits are kept, so a count of 70000 is stored as 4464.
  trailer->entryCount = static_cast<uint16_t>(count != 0 ? count : a.entriesWalked);

  uint8_t bytes[kTrailerLength];
  trailer->EncodeTo(bytes);
  host::DosError error = host::Fs().Seek(a.file, end);
  if (error == host::kDosOk) {
    const host::IoResult written = host::Fs().Write(a.file, bytes, sizeof bytes);
    error = written.error;
    if (error == host::kDosOk && written.bytes < sizeof bytes) error = kStatusDiskFull;
  }
  // Cuts off whatever followed the new record; ReadTrailer counts back from the end of the file
  // and would otherwise read the wrong bytes.
  if (error == host::kDosOk) error = host::Fs().Truncate(a.file);
  a.status = error;
}

}  // namespace archive
