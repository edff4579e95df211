// Helpers for tests that build archives byte by byte and damage them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

// VORN_FIXTURES has to be defined as the directory's text when this header is compiled.
inline std::string FixturesDir() { return VORN_FIXTURES; }

// Skips the calling test when the shared fixtures are absent.
#define SKIP_WITHOUT_FIXTURES()                                               \
  do {                                                                        \
    if (!std::filesystem::is_directory(::archive_test::FixturesDir()))       \
      GTEST_SKIP() << "fixtures not found at " << ::archive_test::FixturesDir(); \
  } while (0)

// The stream-buffer iterators take every byte as it is, including blanks and line ends. A file
// that cannot be opened gives an empty vector, just like an empty file.
inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Existing content is replaced, which tests use to restore an archive. The directory must already
// exist.
inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One entry to build: a stored body under a header with these fields.
struct EntrySpec {
  // Tests fill this struct by position, so the order of the fields is part of its use.
  std::string storedName;
  std::string title;
  std::string contributor;
  uint16_t fileDate = 0;
  uint16_t fileTime = 0;
  uint32_t snippetId = 0;
  std::string body = "text";
};

// Year since 1980 from bit 9, month in bits 5 to 8, day in bits 0 to 4: 15 July 1993 gives 6656 +
// 224 + 15 = 0x1AEF.
inline uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are kept in steps of two, so an odd second is lost: 14:30:45 gives 28672 + 960 + 22 =
// 0x73D6, which reads back as 44 seconds.
inline uint16_t DosTime(int hours, int minutes, int seconds) {
  return static_cast<uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

// The bytes of one sealed entry: header and stored ("-vn0-") body.
inline Bytes EntryBytes(const EntrySpec& entry) {
  archive::EntryHeader h;
  h.method = archive::kMethodStored;
  h.packedSize = static_cast<uint32_t>(entry.body.size());
  h.unpackedSize = h.packedSize;
  h.fileDate = entry.fileDate;
  h.fileTime = entry.fileTime;
  h.attribute = 0x20;
  h.snippetId = entry.snippetId;
  h.archiveName = "TEST.VRN";
  h.title = entry.title;
  h.contributor = entry.contributor;
  h.storedName = entry.storedName;
  // A fixed number, not worked out from the body, so these entries suit tests of headers and
  // listings rather than of the data checksum.
  h.dataCrc = 0x1234;
  // Sealing follows the last field assignment and precedes the encoding, so that the bytes written
  // are those of the completed header.
  archive::SealHeader(&h);
  Bytes bytes;
  archive::EncodeEntryHeader(h, &bytes);
  bytes.insert(bytes.end(), entry.body.begin(), entry.body.end());
  return bytes;
}

inline Bytes TrailerBytes(const std::string& title, uint16_t count) {
  archive::ArchiveTrailer t{archive::kBannerText, title, count};
  // The buffer gets its full length first because EncodeTo receives only a bare pointer.
  Bytes bytes(archive::kTrailerLength);
  t.EncodeTo(bytes.data());
  return bytes;
}

// Entries, the end byte and (when title is not empty) a trailer.
inline Bytes ArchiveBytes(const std::vector<EntrySpec>& entries, const std::string& title = "TOPIC") {
  Bytes bytes;
  for (const EntrySpec& e : entries) {
    const Bytes entry = EntryBytes(e);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  // Written even when there are no entries, so an empty list gives an archive of this one byte,
  // plus a trailer if there is a title.
  bytes.push_back(archive::kEndByte);
  if (!title.empty()) {
    const Bytes trailer = TrailerBytes(title, static_cast<uint16_t>(entries.size()));
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  }
  return bytes;
}

// A scratch directory removed with the test.
class TempDir {
 public:
  TempDir() {
    // There is a current test only while one is running, so a TempDir must be created inside a
    // test or as a fixture member, not as a global.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("vorn-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(reinterpret_cast<uintptr_t>(this)));
    // An earlier run that broke off may have left a directory of the same name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // An empty name gives the directory itself.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace archive_test
