/*
 * Turns option text into header values and carries out the add that rebuilds an archive.
 * ParseDosStamp and FieldText check and convert texts, and ApplyHeaderFields then writes the set
 * values over an entry's header. AddToArchive works on the one shared current archive, whose
 * status field carries the outcome from step to step: lock, open or create, choose a trailer, add,
 * close, unlock. RunGuarded wraps a whole command body so that exceptions become an exit code and
 * the current archive is closed at the end.
 */
#include "tools/edit_support.h"

#include <cstdio>
#include <vector>

#include "archive/archive_ops.h"
#include "archive/category_table.h"
#include "archive/crc.h"
#include "archive/current_archive.h"
#include "archive/status_text.h"
#include "host/cp437.h"
#include "host/file_system.h"
#include "support/dos_path.h"

namespace tools {

std::string StatusLine(const std::string& name, archive::StatusCode status) {
  return "vrn: " + name + ": " + host::Cp437ToUtf8(archive::StatusText(status)) + " (" +
         std::to_string(status) + ")";
}

std::optional<DosStamp> ParseDosStamp(const std::string& text) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The %c catches text left over after the seconds: it would make the count 7, so exactly 6
  // conversions means the format used up the string.
  if (text.size() != 19 || std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &year, &month, &day,
                                       &hour, &minute, &second, &tail) != 6) {
    return std::nullopt;
  }
  // The year is stored as an offset from 1980 in seven bits, 0 to 127, which gives the upper limit
  // 2107.
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  DosStamp stamp;
  // 1994-03-15 packs as 14 << 9 | 3 << 5 | 15 = 0x1C6F.
  stamp.date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  // Seconds are stored halved to fit five bits: 13:45:30 packs as 13 << 11 | 45 << 5 | 15 =
  // 0x6DAF, and 13:45:31 gives the same word.
  stamp.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return stamp;
}

bool FieldText(const std::string& utf8, size_t capacity, const char* what, std::string* out,
               std::string* error) {
  if (!host::Utf8ToCp437(utf8, out)) {
    *error = std::string(what) + " has a character outside code page 437";
    return false;
  }
  // The length is measured after conversion, because a character that takes two bytes in UTF-8
  // takes one in code page 437. *out already holds the converted text when this test fails.
  if (out->size() > capacity) {
    *error = std::string(what) + " is longer than " + std::to_string(capacity) + " characters";
    return false;
  }
  return true;
}

uint32_t SnippetIdOfFile(const std::string& path) noexcept {
  host::Handle h = host::kNoHandle;
  if (host::Fs().Open(path, host::OpenMode::Read, &h) != host::kDosOk) return 0;
  uint32_t id = archive::kSnippetIdStart;
  uint8_t block[4096];
  for (;;) {
    const host::IoResult got = host::Fs().Read(h, block, sizeof block);
    id = archive::Crc32Update(id, block, got.bytes);
    // A block that is not full marks the end of the file. A file of exactly 8192 bytes therefore
    // needs a third read, which returns 0 bytes.
    if (got.error != host::kDosOk || got.bytes < sizeof block) break;
  }
  host::Fs().Close(h);
  return id;
}

void ApplyHeaderFields(const HeaderFields& fields, const std::string& source_path,
                       archive::EntryHeader* header) noexcept {
  // Assigning a string can throw when memory runs out, and an exception leaving a noexcept
  // function would end the program.
  try {
    if (fields.title) header->title = *fields.title;
    if (fields.contributor) header->contributor = *fields.contributor;
    if (fields.keywords) header->keywords = *fields.keywords;
    if (fields.archiveName) header->archiveName = *fields.archiveName;
  } catch (...) {
    return;
  }
  if (fields.snippetId) header->snippetId = *fields.snippetId;
  // This comes after the explicit identifier, so snippetIdAuto wins when both are set.
  if (fields.snippetIdAuto) header->snippetId = SnippetIdOfFile(source_path);
  if (fields.stamp) {
    header->fileTime = fields.stamp->time;
    header->fileDate = fields.stamp->date;
  }
  if (fields.attribute) header->attribute = *fields.attribute;
}

int AddToArchive(const std::string& archive_name, const std::string& shown_name,
                 const std::vector<std::string>& files, const std::optional<std::string>& trailer_title,
                 std::ostream& err, uint32_t* entries) {
  archive::CurrentArchive& current = archive::Current();
  const std::string dir = support::PathDir(archive_name);
  // The lock is taken before the archive is probed, so that the choice between opening and
  // creating still holds when the rebuild runs.
  const archive::StatusCode lock = archive::HoldCollectionLock(dir);
  if (lock != archive::kStatusOk) {
    err << StatusLine(shown_name, lock) << "\n";
    return 1;
  }
  int exit_code = 1;
  archive::ArchiveTrailer trailer;
  trailer.title = archive::kUntitled;
  bool has_trailer = false;
  host::Handle probe = host::kNoHandle;
  if (host::Fs().Open(archive_name, host::OpenMode::Read, &probe) == host::kDosOk) {
    host::Fs().Close(probe);
    archive::OpenArchive(archive_name);
    if (current.status == archive::kStatusOk) {
      archive::ReadTrailer(&trailer);
      // ReadTrailer reports through the shared status. The result is noted first and the status
      // then reset, because an archive without a readable trailer can still be added to.
      has_trailer = current.status == archive::kStatusOk;
      current.status = archive::kStatusOk;
    }
  } else {
    archive::CreateArchive(archive_name);
  }
  if (trailer_title) {
    trailer.title = *trailer_title;
  } else if (!has_trailer) {
    // Whatever a failed ReadTrailer left in the title is replaced here.
    const std::string category = archive::CategoryTitleOf(current.archiveName);
    trailer.title = category.empty() ? std::string(archive::kUntitled) : category;
  }
  // The trailer goes in with the rebuild (a count of 0: the entries written),
  // so entries and trailer change in one rename.
  if (current.status == archive::kStatusOk) {
    archive::SetRewriteTrailer(trailer, 0);
    archive::AddPaths(files);
  }
  // The count is stored only on success; after a failure *entries keeps the caller's value.
  if (current.status == archive::kStatusOk) *entries = archive::LastRewriteCounts().written;
  if (current.status == archive::kStatusOk) {
    exit_code = 0;
  } else {
    err << StatusLine(shown_name, current.status) << "\n";
  }
  // Success and failure both come through here, and the archive is closed while the lock is still
  // held.
  archive::CloseArchive();
  archive::ReleaseCollectionLock(dir);
  return exit_code;
}

int RunGuarded(const std::function<int()>& body, std::ostream& err) noexcept {
  int rc = 1;
  try {
    rc = body();
  } catch (const std::exception& e) {
    err << "vrn: " << e.what() << "\n";
  } catch (...) {
    err << "vrn: the command failed\n";
  }
  // This also runs after a body that has closed the archive itself, so CloseArchive must tolerate
  // a repeated call.
  archive::CloseArchive();
  return rc;
}

}  // namespace tools
