// The current archive: the one archive the engine works on, and the
// operations on its skeleton (recognising, opening, creating, walking the
// headers, finding the end, reading and writing the trailer).
//
// Every operation reports failure only through Current().status: OpenArchive,
// CreateArchive and ReadNextHeader overwrite it with their own outcome;
// ReadTrailer and WriteTrailer keep a status that is already set; header
// walks stop as soon as it is non-zero. Nothing here throws or ends the
// program. All file access goes through host::Fs().
//
// Names are host paths, kept whole.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "archive/status_codes.h"
#include "host/file_system.h"

namespace archive {

// How many bytes from the start of a file OpenArchive searches for the
// first entry's method id.
constexpr uint32_t kEntrySearchLength = 2048;

// The engine's record of the archive in use. It exists once for the run and
// starts with every field 0; archiveName, firstEntryOffset and cursor keep
// their values after CloseArchive.
struct CurrentArchive {
  // The open archive file (read and write, or as OpenArchive was asked),
  // kNoHandle when none is open.
  host::Handle file = host::kNoHandle;
  // The name it was opened or created under.
  std::string archiveName;
  // File offset of the first entry, set by OpenArchive.
  uint32_t firstEntryOffset = 0;
  // File offset of the next header to read.
  uint32_t cursor = 0;
  // Set by CreateArchive (the archive has no file yet), cleared by
  // OpenArchive and by the add operation.
  bool isNew = false;
  // Headers read by the last FindEndOfEntries.
  uint16_t entriesWalked = 0;
  // The last failure, kStatusOk when none.
  StatusCode status = kStatusOk;
};

// The one current archive.
CurrentArchive& Current() noexcept;

// Closes the current archive's file if one is open and puts every field
// back to its start value.
void ResetCurrentArchive() noexcept;

// True when the named file can be opened and its bytes 2, 3 and 4 are "-vn",
// the start of a method id directly after a header's first two bytes (missing
// bytes count as 0). Does not touch the current archive.
bool IsArchiveFile(const std::string& name) noexcept;

// Opens an existing archive and locates its first entry: the first position
// i of the first kEntrySearchLength bytes where "-", "v" and (at i + 4) "-"
// stand gives firstEntryOffset = i - 2, and cursor is set there too.
// status: the open's or the read's result; kStatusNotAnArchive when no
// method id is found or it stands at position 0 or 1 (the file then stays
// open). archiveName is stored also when the open fails; isNew is cleared.
// An archive still open is closed first. `mode` is ReadWrite for every engine
// use; tools that only read may ask for Read.
void OpenArchive(const std::string& name,
                 host::OpenMode mode = host::OpenMode::ReadWrite) noexcept;

// Prepares a new archive under name; a name whose last component has no
// extension gets ".LZH". When a file of that name exists: status =
// kStatusCannotCreate and the current archive is not changed. Otherwise the
// name is recorded as archiveName, isNew is set and status is kStatusOk.
// No file is made here: a new archive is never left on disk as an empty
// file; it appears, complete, when the first rebuild commits.
void CreateArchive(const std::string& name) noexcept;

// Closes the current archive if it is open; otherwise nothing.
void CloseArchive() noexcept;

// Reads the header at cursor into *header, checks it, gives the file offset
// of its body in *data_offset and moves cursor past the entry. False at the
// end byte (status kStatusOk, cursor left on the end byte) and on failure:
// - no archive open: kStatusFileNotOpen;
// - a failed positioning or read: its result; a name or CRC that stops short
//   of the end of the file: kStatusReadPastEof;
// - kStatusBadFormat when the end of the file stands where a header or the
//   end byte should, byte 2 or 6 is not "-", the name is longer than
//   kMaxStoredNameLength, the sizes would carry cursor past the end of the
//   file (cursor is then not moved), or the checksum does not match (cursor
//   has then already moved past the entry).
bool ReadNextHeader(EntryHeader* header, uint32_t* data_offset) noexcept;

// Walks every header from firstEntryOffset while status stays 0, counting
// them in entriesWalked, and returns cursor + 1: the offset just after the
// end byte when the walk ended there.
uint32_t FindEndOfEntries() noexcept;

// Fills *trailer with the defaults (kBannerText, kUntitled, 0); then, when an
// archive is open and not empty, reads its last kTrailerLength bytes. The
// record read replaces the defaults only when status was 0 and stays 0:
// a short read gives kStatusReadPastEof, a banner without kBannerMarker
// kStatusNotAnArchive. A status already set stays.
void ReadTrailer(ArchiveTrailer* trailer) noexcept;

// Writes *trailer after the end byte and cuts the file there, so that the
// trailer is the last thing in the file. Does nothing when no archive is
// open or its file is empty. Sets trailer->banner to kBannerText, then walks
// the entries (FindEndOfEntries); when status was set before or the walk
// fails, nothing is written. trailer->entryCount becomes the low 16 bits of
// count, or entriesWalked when count is 0. status: the write's or the cut's
// result when it was 0.
void WriteTrailer(ArchiveTrailer* trailer, uint32_t count) noexcept;

}  // namespace archive
