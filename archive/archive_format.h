// The archive file format: the layout of an entry header on disk and in
// memory, and the trailer at the end of every archive.
//
// An archive is a run of entries, each a header followed by its body of
// packedSize bytes, then one end byte 0 (read where the next header's size
// byte would stand), then the kTrailerLength-byte trailer as the last bytes
// of the file. A reader may meet leading bytes before the first entry; it
// finds the first entry by its method id (see OpenArchive).
//
// Entry header on disk, n = stored name length (at most kMaxStoredNameLength),
// all integers little-endian, strings length-prefixed in fixed-size fields
// (bytes of a field beyond its string carry no meaning and are ignored):
//
//   offset  size  field
//        0     1  headerSize      187 + n: header bytes after the first two
//        1     1  headerChecksum  sum of bytes 2 .. 188 + n, modulo 256
//        2     5  method          "-vn1-" (compressed body) or "-vn0-" (stored)
//        7     4  packedSize      length of the body after the header
//       11     4  unpackedSize    length of the snippet's data
//       15     2  fileTime        DOS time word
//       17     2  fileDate        DOS date word
//       19     2  attribute       DOS attribute in the low byte, or a caller's value
//       21     4  snippetId       opaque identifier, compared for equality only
//       25    13  archiveName     string of at most 12: the snippet's home archive
//       38    41  title           string of at most 40
//       79    36  contributor     string of at most 35
//      115    71  keywords        string of at most 70
//      186     1  name length     n
//      187     n  storedName      the entry's file name, e.g. "0103.PAS"
//    187+n     2  dataCrc         CRC-16 of the uncompressed data
//
// Trailer (kTrailerLength bytes):
//
//   offset  size  field
//        0    61  banner          string of at most 60 holding "MORVEX"
//       61    66  title           string of at most 65: the archive's topic
//      127     2  entryCount      number of entries
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace archive {

// ---- Entry header ------------------------------------------------------------

constexpr size_t kHeaderSizeOffset = 0;
constexpr size_t kHeaderChecksumOffset = 1;
constexpr size_t kMethodOffset = 2;
constexpr size_t kMethodLength = 5;
constexpr size_t kPackedSizeOffset = 7;
constexpr size_t kUnpackedSizeOffset = 11;
constexpr size_t kFileTimeOffset = 15;
constexpr size_t kFileDateOffset = 17;
constexpr size_t kAttributeOffset = 19;
constexpr size_t kSnippetIdOffset = 21;
constexpr size_t kArchiveNameOffset = 25;
constexpr size_t kArchiveNameFieldSize = 13;
constexpr size_t kTitleOffset = 38;
constexpr size_t kTitleFieldSize = 41;
constexpr size_t kContributorOffset = 79;
constexpr size_t kContributorFieldSize = 36;
constexpr size_t kKeywordsOffset = 115;
constexpr size_t kKeywordsFieldSize = 71;
constexpr size_t kNameLengthOffset = 186;
constexpr size_t kStoredNameOffset = 187;

// Header bytes before the stored name: what a reader takes in one read.
constexpr size_t kFixedHeaderLength = 187;
// headerSize = kHeaderSizeBase + n.
constexpr size_t kHeaderSizeBase = 187;
constexpr size_t kDataCrcLength = 2;
// Whole header on disk: kFixedHeaderLength + n + kDataCrcLength.
constexpr size_t kHeaderOverhead = kFixedHeaderLength + kDataCrcLength;
// The longest stored name whose headerSize still fits its byte (187 + 68).
constexpr size_t kMaxStoredNameLength = 255 - kHeaderSizeBase;
// Capacity of the stored-name field of the in-memory header.
constexpr size_t kStoredNameCapacity = 79;

// The byte 0 that stands where the header after the last entry would start.
constexpr uint8_t kEndByte = 0;

inline constexpr char kMethodCompressed[] = "-vn1-";
inline constexpr char kMethodStored[] = "-vn0-";

// An entry header in memory. The fields keep their on-disk meaning; the
// stored name may hold up to kStoredNameCapacity characters here, though only
// names of at most kMaxStoredNameLength can be written.
//
// `image` holds the fixed header bytes as last decoded (zero for a header
// built from scratch). Encoding starts from it and writes every field over
// it, so the meaningless bytes of the string fields travel unchanged and a
// header that is read and written again keeps its bytes and its checksum.
struct EntryHeader {
  uint8_t headerSize = 0;
  uint8_t headerChecksum = 0;
  std::string method;  // kMethodLength characters
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint16_t fileTime = 0;
  uint16_t fileDate = 0;
  uint16_t attribute = 0;
  uint32_t snippetId = 0;
  std::string archiveName;  // at most kArchiveNameFieldSize - 1 characters
  std::string title;        // at most kTitleFieldSize - 1
  std::string contributor;  // at most kContributorFieldSize - 1
  std::string keywords;     // at most kKeywordsFieldSize - 1
  std::string storedName;   // at most kStoredNameCapacity
  uint16_t dataCrc = 0;
  std::array<uint8_t, kFixedHeaderLength> image{};
};

// Fills every field except storedName and dataCrc from the kFixedHeaderLength
// bytes of a header as they stand on disk, and keeps those bytes as `image`.
// The name length byte is not checked here.
void DecodeFixedHeader(const uint8_t* bytes, EntryHeader* header);

// The fixed bytes of the header as it stands in memory: `image` with every
// field written over it; the name length byte is the stored name's length
// (cut to kStoredNameCapacity).
std::array<uint8_t, kFixedHeaderLength> EncodeFixedHeader(const EntryHeader& header) noexcept;

// The whole header as written to disk: EncodeFixedHeader, the stored name,
// then the two dataCrc bytes (headerSize and headerChecksum as the record
// holds them). False, with *out untouched, when the stored name is longer
// than kMaxStoredNameLength.
bool EncodeEntryHeader(const EntryHeader& header, std::vector<uint8_t>* out);

// The checksum of an in-memory header: the sum, modulo 256, of the two
// dataCrc bytes and the in-memory bytes 2 .. headerSize - 1 (the fixed bytes
// of EncodeFixedHeader, then the stored-name field of kStoredNameCapacity
// characters, zero beyond the name). Nothing but the dataCrc bytes when
// headerSize is below 3. For headerSize = 187 + n this is the sum of disk
// bytes 2 .. 188 + n.
uint8_t HeaderChecksum(const EntryHeader& header) noexcept;

// Makes a header ready for writing once every other field is final: sets
// headerSize to kHeaderSizeBase + the stored name's length, then
// headerChecksum to HeaderChecksum. REQUIRES: the name fits
// (kMaxStoredNameLength).
void SealHeader(EntryHeader* header) noexcept;

// ---- Trailer -----------------------------------------------------------------

constexpr size_t kTrailerLength = 129;
constexpr size_t kBannerOffset = 0;
constexpr size_t kBannerFieldSize = 61;
constexpr size_t kTrailerTitleOffset = 61;
constexpr size_t kTrailerTitleFieldSize = 66;
constexpr size_t kEntryCountOffset = 127;

// The word every archive's banner holds; readers test for it alone.
inline constexpr char kBannerMarker[] = "MORVEX";
// The banner the engine writes.
inline constexpr char kBannerText[] = "MORVEX snippet archive";
// The title of an archive whose topic is not known.
inline constexpr char kUntitled[] = "UNTITLED";

struct ArchiveTrailer {
  std::string banner;  // at most kBannerFieldSize - 1 characters
  std::string title;   // at most kTrailerTitleFieldSize - 1
  uint16_t entryCount = 0;

  // Writes the kTrailerLength bytes of the trailer to dst; strings are cut to
  // their fields, bytes of a field beyond its string are 0.
  // REQUIRES: dst has room for kTrailerLength bytes.
  void EncodeTo(uint8_t* dst) const noexcept;
  // Reads the kTrailerLength bytes at src (a length byte beyond its field is
  // cut to the field).
  void DecodeFrom(const uint8_t* src);
};

// True when the banner holds kBannerMarker (case-sensitive).
bool BannerHasMarker(const std::string& banner) noexcept;

}  // namespace archive
