#include "driver/obsolete_removal.h"

#include "archive/archive_format.h"
#include "archive/archive_ops.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/status_codes.h"
#include "driver/run_state.h"
#include "env/message_box.h"
#include "support/dos_path.h"
#include "support/file_primitives.h"
#include "support/strings.h"
#include "ui/colours.h"
#include "ui/screen_writer.h"

namespace driver {

namespace {

struct WithdrawnSnippet {
  const char* archive_name;
  uint32_t snippet_id;
};

// The snippets withdrawn since earlier months, for slots 1 onwards.
constexpr WithdrawnSnippet kWithdrawn[] = {
    {"DOS.VRN", 0x37FD6EB2},     {"EGAVGA.VRN", 0xA46D027C},  {"NETWORK.VRN", 0x89276D8A},
    {"COMM.VRN", 0x85719A19},    {"SORTING.VRN", 0xEE2ECC1E}, {"SORTING.VRN", 0x65882E33},
    {"MISC.VRN", 0xEAC4C320},    {"CMDLINE.VRN", 0x11844F9E}, {"CMDLINE.VRN", 0xDE4433E7},
};

ObsoleteSlots g_obsolete_table;
RemovalObserver g_removal_observer = nullptr;

void TellRemoved(const std::string& archive_path, uint32_t snippet_id, bool archive_deleted) {
  if (g_removal_observer != nullptr) {
    g_removal_observer(support::FileNameOf(archive_path), snippet_id, archive_deleted);
  }
}

// Removes `node` (an entry of TargetList, whose archive is current) from its
// archive with the trailer's count lowered in the same rebuild, or deletes
// the archive file when no entry would remain. Either way the archive
// changes in one step: a run cut short leaves it as it was or as it is
// meant to be, never emptied or with a count that is off.
void DeleteNode(const std::string& archive_path, archive::EntryNode* node,
                const archive::ArchiveTrailer& trailer_read, bool trailer_readable) {
  archive::CurrentArchive& current = archive::Current();
  archive::EntryList* list = TargetList();
  archive::NameSpecList names;
  if (!archive::AddNameSpec(&names, node->header.storedName, false)) {
    env::ReportStatus(current.status);
    return;
  }
  const uint32_t snippet_id = node->header.snippetId;
  // The rebuild removes every entry of that stored name.
  uint32_t removed = 0;
  for (const archive::EntryNode* n = list->head; n != nullptr; n = n->next) {
    if (archive::MatchesNameSpecList(n->header.storedName, names)) ++removed;
  }
  const bool emptied = removed == static_cast<uint32_t>(list->count);
  archive::RemoveNode(list, node);
  if (emptied) {
    archive::FreeNameSpecList(&names);
    archive::CloseArchive();
    if (!support::DeleteFile(archive_path)) {
      env::ReportStatus(archive::kStatusAccessDenied);
      return;
    }
    TellRemoved(archive_path, snippet_id, true);
    return;
  }
  // Without a readable trailer the count read is no count at all: the
  // entries that remain (what a count of 0 makes the rebuild store) keep
  // the trailer true.
  uint32_t count = 0;
  if (trailer_readable && trailer_read.entryCount >= removed) count = trailer_read.entryCount - removed;
  archive::SetRewriteTrailer(trailer_read, count);
  archive::DeleteEntries(names);
  archive::FreeNameSpecList(&names);
  archive::CloseArchive();
  // A rebuild that failed left the archive as it was; going on would report
  // the removal as done.
  env::ReportStatus(current.status);
  TellRemoved(archive_path, snippet_id, false);
}

void DeleteUnguarded(const std::string& archive_path, uint32_t snippet_id) {
  if (!support::FileExists(archive_path) || !archive::IsArchiveFile(archive_path)) return;
  if (!CreateTargetList()) {
    env::ReportStatus(archive::Current().status);
    return;
  }
  archive::CurrentArchive& current = archive::Current();
  archive::EntryList* list = TargetList();
  archive::ReadDirectory(archive_path, list);
  if (current.status != archive::kStatusOk) {
    const archive::StatusCode status = current.status;
    archive::ClearList(list);
    env::ReportStatus(status);
    return;
  }
  if (list->count > 0) {
    archive::ArchiveTrailer trailer;
    archive::ReadTrailer(&trailer);
    const bool trailer_readable = current.status == archive::kStatusOk;
    current.status = archive::kStatusOk;
    for (archive::EntryNode* node = list->head; node != nullptr; node = node->next) {
      if (node->header.snippetId == snippet_id) {
        DeleteNode(archive_path, node, trailer, trailer_readable);
        break;
      }
    }
  }
  archive::ClearList(list);
}

}  // namespace

ObsoleteSlots& ObsoleteTable() noexcept { return g_obsolete_table; }

void SetRemovalObserver(RemovalObserver observer) noexcept { g_removal_observer = observer; }

void ClearObsoleteTable() noexcept {
  for (ObsoleteSlot& slot : g_obsolete_table) {
    slot.archive_name.clear();
    slot.snippet_id = 0;
  }
}

void RegisterObsolete(uint16_t slot, uint32_t snippet_id, const std::string& archive_name) noexcept {
  if (slot < 1 || slot > kObsoleteSlotCount) return;
  ObsoleteSlot& entry = g_obsolete_table[slot - 1];
  try {
    entry.archive_name = support::StrCut(archive_name, kMaxObsoleteNameLength);
  } catch (...) {
    entry.archive_name.clear();
  }
  entry.snippet_id = snippet_id;
}

void RemoveObsoleteSnippets() noexcept {
  if (ScreenRun()) {
    ui::WriteAt(kObsoleteNotice, kObsoleteNoticeRow, kObsoleteNoticeColumn,
                ui::ColourScheme()[ui::kSlotEmphasis]);
  }
  uint16_t slot = 1;
  for (const WithdrawnSnippet& withdrawn : kWithdrawn) {
    RegisterObsolete(slot++, withdrawn.snippet_id, withdrawn.archive_name);
  }
  for (const ObsoleteSlot& entry : g_obsolete_table) {
    if (support::StrIsBlank(entry.archive_name)) continue;
    std::string path;
    try {
      path = support::JoinPath(CollectionDir(), entry.archive_name);
    } catch (...) {
      env::ReportStatus(archive::kStatusOutOfMemory);
      return;
    }
    DeleteObsoleteSnippet(path, entry.snippet_id);
  }
}

void DeleteObsoleteSnippet(const std::string& archive_path, uint32_t snippet_id) noexcept {
  try {
    DeleteUnguarded(archive_path, snippet_id);
  } catch (...) {
    archive::CloseArchive();
    env::ReportStatus(archive::kStatusOutOfMemory);
  }
}

}  // namespace driver
