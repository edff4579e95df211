#include "driver/snippet_install.h"

#include <algorithm>
#include <vector>

#include "archive/archive_ops.h"
#include "archive/category_table.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/status_codes.h"
#include "driver/run_state.h"
#include "env/message_box.h"
#include "host/process.h"
#include "support/dos_path.h"
#include "support/file_primitives.h"
#include "support/strings.h"

namespace driver {

namespace {

using archive::StatusCode;

constexpr int kMaxTrailerTitleLength = static_cast<int>(archive::kTrailerTitleFieldSize) - 1;

// The header bytes FillEntryHeader takes from the packet: fileTime up to the
// end of keywords.
constexpr size_t kCopiedFieldsBegin = archive::kFileTimeOffset;
constexpr size_t kCopiedFieldsEnd = archive::kNameLengthOffset;

archive::EntryHeader g_packet_entry_copy;

// Closes the archive and ends the program with the failure.
void Fail(StatusCode status) noexcept {
  archive::CloseArchive();
  env::ReportStatus(status);
}

// The stored names of the current archive's entries, upper-cased as the
// engine stores added names. False when a header fails its tests (status
// says why).
bool StoredNamesOfCurrent(std::vector<std::string>* names) {
  archive::CurrentArchive& current = archive::Current();
  current.cursor = current.firstEntryOffset;
  archive::EntryHeader header;
  uint32_t data_offset = 0;
  while (archive::ReadNextHeader(&header, &data_offset)) {
    names->push_back(support::StrUpperFixed(header.storedName));
  }
  return current.status == archive::kStatusOk;
}

// The first number from `first` on whose file name no entry has. The add
// replaces an entry of the same stored name, and the trailer count can name
// an existing entry (after a removal lowered it): that entry must stay.
uint32_t FreeEntryNumber(uint32_t first, const std::vector<std::string>& taken) {
  uint32_t number = first;
  while (std::find(taken.begin(), taken.end(), SnippetFileName(number)) != taken.end()) ++number;
  return number;
}

StatusCode SaveFailureStatus(env::SaveResult result) noexcept {
  return result == env::kSaveNotCreated ? archive::kStatusCannotCreate : archive::kStatusDiskFull;
}

void InstallUnguarded(const std::string& target_path, const archive::EntryNode& node,
                      env::TextBuffer* text) {
  ShowElapsed();
  if (support::FileExists(target_path) && !archive::IsArchiveFile(target_path)) return;

  archive::CurrentArchive& current = archive::Current();
  archive::ArchiveTrailer& trailer = DriverTrailer();
  trailer = archive::ArchiveTrailer{};
  bool created = false;
  archive::OpenArchive(target_path);
  if (current.status == archive::kStatusOk) {
    archive::ReadTrailer(&trailer);
  } else if (current.status == archive::kStatusFileNotFound) {
    trailer.title = support::StrCut(CategoryTitle(target_path), kMaxTrailerTitleLength);
    archive::CreateArchive(target_path);
    if (current.status != archive::kStatusOk) return Fail(current.status);
    created = true;
  } else {
    return Fail(current.status);
  }

  // An untitled archive, or one whose trailer cannot be read (ReadTrailer
  // then leaves the default title), gets its topic and a count of the
  // entries it already holds, so the numbering goes on from them.
  const bool untitled = !created && trailer.title == archive::kUntitled;
  if (untitled) current.status = archive::kStatusOk;
  std::vector<std::string> taken;
  if (!created && !StoredNamesOfCurrent(&taken)) return Fail(current.status);
  if (untitled) {
    trailer.title = support::StrCut(CategoryTitle(target_path), kMaxTrailerTitleLength);
    trailer.entryCount = static_cast<uint16_t>(taken.size());
  }
  const uint32_t next_number = static_cast<uint32_t>(trailer.entryCount) + 1;
  const uint16_t new_count = static_cast<uint16_t>(next_number);
  trailer.entryCount = new_count;
  const std::string file_name = SnippetFileName(FreeEntryNumber(next_number, taken));

  // The temporary file lives in the run's private directory, so no file of
  // the user's of the same name is replaced or deleted; with names stored
  // without their directory the entry is named as if added from here.
  const std::string work_dir = host::WorkDir();
  if (work_dir.empty()) return Fail(archive::kStatusPathNotFound);
  const std::string temp_path = support::PathWithSlash(work_dir) + file_name;
  // A partly written file would be installed as a damaged snippet under the
  // packet's identifier, and a later run would never replace it.
  const env::SaveResult saved = env::SaveTextBuffer(text, temp_path, false);
  if (saved != env::kSaved) {
    support::DeleteFile(temp_path);
    return Fail(SaveFailureStatus(saved));
  }

  archive::SetHeaderFillHook(FillEntryHeader);
  archive::SetEngineOption(archive::EngineOption::StoreNamesWithoutDirectory);
  g_packet_entry_copy = node.header;
  // The new entry and the trailer that counts it go in with one rename: a
  // run cut short between the two would leave an entry that a later run
  // finds present under a count that does not know it.
  archive::SetRewriteTrailer(trailer, new_count);
  archive::AddFile(temp_path);
  const StatusCode added = current.status;
  ShowElapsed();
  archive::CloseArchive();
  support::DeleteFile(temp_path);
  env::ReportStatus(added);
}

}  // namespace

bool SnippetPresent(const std::string& target_path) noexcept {
  const archive::EntryNode* node = CurrentNode();
  if (node == nullptr) return true;
  if (!support::FileExists(target_path)) return false;
  // A file of the archive's name that is not an archive belongs to the user
  // and is left alone: the snippet counts as present.
  if (!archive::IsArchiveFile(target_path)) return true;
  if (!CreateTargetList()) {
    env::ReportStatus(archive::Current().status);
    return true;
  }
  archive::EntryList* list = TargetList();
  archive::ReadDirectory(target_path, list);
  if (archive::Current().status != archive::kStatusOk) {
    const StatusCode status = archive::Current().status;
    archive::ClearList(list);
    env::ReportStatus(status);
    return true;
  }
  bool present = false;
  for (const archive::EntryNode* n = list->head; n != nullptr; n = n->next) {
    if (n->header.snippetId == node->header.snippetId) {
      present = true;
      break;
    }
  }
  archive::ClearList(list);
  return present;
}

void InstallSnippet(const std::string& target_path, env::TextBuffer* text) noexcept {
  const archive::EntryNode* node = CurrentNode();
  if (node == nullptr || text == nullptr) return;
  try {
    InstallUnguarded(target_path, *node, text);
  } catch (...) {
    Fail(archive::kStatusOutOfMemory);
  }
}

std::string CategoryTitle(const std::string& path) {
  const std::string title = support::StrTrim(archive::CategoryTitleOf(support::PathNameExt(path)));
  return title.empty() ? std::string(kUnknownTitle) : title;
}

std::string SnippetFileName(uint32_t entry_number) {
  return support::NumText(entry_number, kSnippetNameDigits, true) + kSnippetExtension;
}

archive::EntryHeader& PacketEntryCopy() noexcept { return g_packet_entry_copy; }

void FillEntryHeader(archive::EntryHeader* header, const std::string& /*source_path*/) noexcept {
  if (header == nullptr) return;
  const archive::EntryHeader& from = g_packet_entry_copy;
  header->fileTime = from.fileTime;
  header->fileDate = from.fileDate;
  header->attribute = from.attribute;
  header->snippetId = from.snippetId;
  try {
    header->archiveName = from.archiveName;
    header->title = from.title;
    header->contributor = from.contributor;
    header->keywords = from.keywords;
  } catch (...) {
    // The fields are short; without memory for them the entry keeps what
    // the engine gave it, and the fields written so far.
  }
  // The bytes of those fields as they stand in the packet, the unused ends
  // of the strings included, so the installed header carries them unchanged.
  std::copy(from.image.begin() + kCopiedFieldsBegin, from.image.begin() + kCopiedFieldsEnd,
            header->image.begin() + kCopiedFieldsBegin);
}

}  // namespace driver
