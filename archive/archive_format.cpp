/*
 * Converts entry headers and archive trailers between their disk bytes and in-memory records.
 * Reading keeps the raw fixed bytes as a base; writing lays the fields over that base, then
 * appends the stored name and CRC. The checksum runs over the same encoded bytes that get written,
 * so a header must be sealed after its last field change and before it is encoded. Trailers keep
 * no such base and start from zeros.
 */
#include "archive/archive_format.h"

#include <algorithm>
#include <cstring>

#include "support/coding.h"

namespace archive {

void DecodeFixedHeader(const uint8_t* bytes, EntryHeader* header) {
  // The copy also keeps string-field bytes past each length, which the decoded strings drop but
  // the checksum counts.
  std::memcpy(header->image.data(), bytes, kFixedHeaderLength);
  header->headerSize = bytes[kHeaderSizeOffset];
  header->headerChecksum = bytes[kHeaderChecksumOffset];
  header->method.assign(reinterpret_cast<const char*>(bytes + kMethodOffset), kMethodLength);
  header->packedSize = support::DecodeFixed32(bytes + kPackedSizeOffset);
  header->unpackedSize = support::DecodeFixed32(bytes + kUnpackedSizeOffset);
  header->fileTime = support::DecodeFixed16(bytes + kFileTimeOffset);
  header->fileDate = support::DecodeFixed16(bytes + kFileDateOffset);
  header->attribute = support::DecodeFixed16(bytes + kAttributeOffset);
  header->snippetId = support::DecodeFixed32(bytes + kSnippetIdOffset);
  header->archiveName = support::DecodeLengthPrefixed(bytes + kArchiveNameOffset, kArchiveNameFieldSize);
  header->title = support::DecodeLengthPrefixed(bytes + kTitleOffset, kTitleFieldSize);
  header->contributor = support::DecodeLengthPrefixed(bytes + kContributorOffset, kContributorFieldSize);
  header->keywords = support::DecodeLengthPrefixed(bytes + kKeywordsOffset, kKeywordsFieldSize);
}

std::array<uint8_t, kFixedHeaderLength> EncodeFixedHeader(const EntryHeader& header) noexcept {
  std::array<uint8_t, kFixedHeaderLength> bytes = header.image;
  uint8_t* b = bytes.data();
  b[kHeaderSizeOffset] = header.headerSize;
  b[kHeaderChecksumOffset] = header.headerChecksum;
  // At most five bytes are copied, so a longer method cannot spill into packedSize at offset 7; a
  // shorter one leaves image bytes in the remainder.
  std::memcpy(b + kMethodOffset, header.method.data(), std::min(header.method.size(), kMethodLength));
  support::EncodeFixed32(b + kPackedSizeOffset, header.packedSize);
  support::EncodeFixed32(b + kUnpackedSizeOffset, header.unpackedSize);
  support::EncodeFixed16(b + kFileTimeOffset, header.fileTime);
  support::EncodeFixed16(b + kFileDateOffset, header.fileDate);
  support::EncodeFixed16(b + kAttributeOffset, header.attribute);
  support::EncodeFixed32(b + kSnippetIdOffset, header.snippetId);
  support::EncodeLengthPrefixed(b + kArchiveNameOffset, kArchiveNameFieldSize, header.archiveName);
  support::EncodeLengthPrefixed(b + kTitleOffset, kTitleFieldSize, header.title);
  support::EncodeLengthPrefixed(b + kContributorOffset, kContributorFieldSize, header.contributor);
  support::EncodeLengthPrefixed(b + kKeywordsOffset, kKeywordsFieldSize, header.keywords);
  b[kNameLengthOffset] = static_cast<uint8_t>(std::min(header.storedName.size(), kStoredNameCapacity));
  return bytes;
}

bool EncodeEntryHeader(const EntryHeader& header, std::vector<uint8_t>* out) {
  const size_t n = header.storedName.size();
  if (n > kMaxStoredNameLength) return false;
  const std::array<uint8_t, kFixedHeaderLength> fixed = EncodeFixedHeader(header);
  out->assign(fixed.begin(), fixed.end());
  out->insert(out->end(), header.storedName.begin(), header.storedName.end());
  // Low byte first: a CRC of 0x1234 goes out as 0x34, 0x12.
  out->push_back(static_cast<uint8_t>(header.dataCrc));
  out->push_back(static_cast<uint8_t>(header.dataCrc >> 8));
  return true;
}

uint8_t HeaderChecksum(const EntryHeader& header) noexcept {
  unsigned sum = (header.dataCrc & 0xFFu) + (header.dataCrc >> 8);
  if (header.headerSize >= 3) {
    const std::array<uint8_t, kFixedHeaderLength> fixed = EncodeFixedHeader(header);
    const size_t name_length = std::min(header.storedName.size(), kStoredNameCapacity);
    // Starting at 2 leaves out the size byte and the checksum itself, and the bound stops short of
    // the CRC, whose two bytes therefore seed the sum. For "0103.PAS" headerSize is 187 + 8 = 195:
    // i runs to 194, with 187 to 194 taking name characters 0 to 7.
    for (size_t i = 2; i < header.headerSize; ++i) {
      if (i < kFixedHeaderLength) {
        sum += fixed[i];
      } else if (i - kStoredNameOffset < name_length) {
        sum += static_cast<uint8_t>(header.storedName[i - kStoredNameOffset]);
      }
    }
  }
  return static_cast<uint8_t>(sum);
}

void SealHeader(EntryHeader* header) noexcept {
  // The size comes first because HeaderChecksum uses it as its loop bound. A 68-character name
  // gives 255; 69 would wrap to 0, the value of the end byte.
  header->headerSize = static_cast<uint8_t>(kHeaderSizeBase + header->storedName.size());
  header->headerChecksum = HeaderChecksum(*header);
}

void ArchiveTrailer::EncodeTo(uint8_t* dst) const noexcept {
  std::memset(dst, 0, kTrailerLength);
  support::EncodeLengthPrefixed(dst + kBannerOffset, kBannerFieldSize, banner);
  support::EncodeLengthPrefixed(dst + kTrailerTitleOffset, kTrailerTitleFieldSize, title);
  support::EncodeFixed16(dst + kEntryCountOffset, entryCount);
}

void ArchiveTrailer::DecodeFrom(const uint8_t* src) {
  banner = support::DecodeLengthPrefixed(src + kBannerOffset, kBannerFieldSize);
  title = support::DecodeLengthPrefixed(src + kTrailerTitleOffset, kTrailerTitleFieldSize);
  entryCount = support::DecodeFixed16(src + kEntryCountOffset);
}

bool BannerHasMarker(const std::string& banner) noexcept {
  // The marker may stand at any position, so the text around it can differ; an empty banner fails.
  return banner.find(kBannerMarker) != std::string::npos;
}

}  // namespace archive
