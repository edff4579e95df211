// Obsolete snippet removal: the fixed list of withdrawn snippets, each named
// by its archive and its snippetId, and the deletion of those still in the
// collection. An archive that loses its last entry is deleted as a whole.
// Snippets that are not there are passed over without a message, so the
// removal can run any number of times.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace driver {

constexpr int kObsoleteSlotCount = 20;
// The longest archive name a slot keeps.
constexpr int kMaxObsoleteNameLength = 79;

inline constexpr char kObsoleteNotice[] = " ..  Updating/Deleteing Obsolete Items ..";
constexpr int kObsoleteNoticeRow = 17;
constexpr int kObsoleteNoticeColumn = 7;

struct ObsoleteSlot {
  std::string archive_name;  // file name in the collection directory; empty: free
  uint32_t snippet_id = 0;
};

// Slots 1 to kObsoleteSlotCount at indexes 0 to kObsoleteSlotCount - 1.
using ObsoleteSlots = std::array<ObsoleteSlot, kObsoleteSlotCount>;
ObsoleteSlots& ObsoleteTable() noexcept;

// Empties every slot.
void ClearObsoleteTable() noexcept;

// Stores the identifier and the archive name (cut to kMaxObsoleteNameLength)
// in slot `slot` (1-based); a slot number outside 1 to kObsoleteSlotCount is
// ignored.
void RegisterObsolete(uint16_t slot, uint32_t snippet_id, const std::string& archive_name) noexcept;

// Told of every snippet removed: the archive's file name (without its
// directory), the snippet's identifier, and whether the archive file was
// deleted because no entry remained. The batch form reports removals so.
using RemovalObserver = void (*)(const std::string& archive_name, uint32_t snippet_id,
                                 bool archive_deleted) noexcept;
// Installs the observer (nullptr: none, the default).
void SetRemovalObserver(RemovalObserver observer) noexcept;

// Shows kObsoleteNotice (screen run only), registers the withdrawn snippets
// and deletes each of them from JoinPath(CollectionDir(), archive name).
void RemoveObsoleteSnippets() noexcept;

// Deletes the first entry with snippet_id from the archive at archive_path.
// A missing file or one that is no archive, and an archive without that
// entry, are left as they are. Afterwards the archive's trailer counts one
// entry less (the entries that remain when it had no readable trailer),
// written by the same rebuild that removes the entry, or the archive file is
// deleted, without a rebuild, when no entry would remain. A directory that
// cannot be read, a failed rebuild (its trailer included; the archive is
// then unchanged) and an archive file that cannot be deleted end the
// program through env::ReportStatus.
void DeleteObsoleteSnippet(const std::string& archive_path, uint32_t snippet_id) noexcept;

}  // namespace driver
