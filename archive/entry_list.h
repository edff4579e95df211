// Entry lists: an archive's directory in memory, one node per entry, and
// name-pattern lists that restrict which entries a list takes.
//
// Lists, nodes and patterns are allocated one by one through the host heap
// budget; an allocation that fails sets Current().status to
// kStatusOutOfMemory and never ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "host/file_system.h"

namespace archive {

// One entry of a directory.
struct EntryNode {
  EntryNode* next = nullptr;
  EntryNode* prev = nullptr;
  EntryHeader header;       // copy of the entry's header as read
  uint32_t dataOffset = 0;  // file offset of the body in its archive
};

// One name pattern in its DOS shape: a base name of at most
// kSpecNameLength and an extension of at most kSpecExtLength characters,
// where "?" matches any one character.
constexpr size_t kSpecNameLength = 8;
constexpr size_t kSpecExtLength = 3;

struct NameSpec {
  std::string specDir;   // directory part with its trailing "/"; empty = any
  std::string specName;  // base-name pattern
  std::string specExt;   // extension pattern without the dot
  NameSpec* next = nullptr;
};

// Owns its patterns.
struct NameSpecList {
  NameSpec* head = nullptr;
  NameSpec* tail = nullptr;
};

// The orders a list can keep.
constexpr uint8_t kSortByNumber = 0;       // archive order
constexpr uint8_t kSortByContributor = 1;  // "FROM"
constexpr uint8_t kSortBySubject = 2;      // by title
constexpr uint8_t kSortByDate = 3;         // by fileDate, time of day ignored

// Formats one row of a pick-list display.
using RowFormatter = std::string (*)(const EntryNode& node);

// How a list would be shown as a pick list. Recorded for the lists made by
// CreateDisplayList; nothing in the engine reads them.
struct DisplaySettings {
  uint8_t left = 0;
  uint8_t top = 0;
  uint8_t width = 0;
  uint8_t height = 0;
  std::array<uint8_t, 4> colours{};  // frame, text, selected row, header
  std::string frameChars;
  RowFormatter formatRow = nullptr;
};

// Invariants: count is the number of nodes reachable from head; tail is the
// last of them; next and prev agree. The list owns its nodes and its filter.
struct EntryList {
  EntryNode* head = nullptr;
  EntryNode* tail = nullptr;
  uint16_t count = 0;
  NameSpecList nameFilter;  // entries to read; empty means all
  uint8_t sortOrder = kSortByNumber;
  // Only for lists made by CreateDisplayList.
  std::string title;
  DisplaySettings display;
};

// A new empty list with an empty filter and sort order 0; nullptr (status
// kStatusOutOfMemory) when it cannot be allocated. Release with DisposeList.
EntryList* CreateList() noexcept;

// As CreateList, with the given sort order (0 to 3; larger values sort by
// date), recording a title (cut to 255 characters) and display settings.
EntryList* CreateDisplayList(const std::string& title, uint8_t sort_order,
                             const DisplaySettings& display) noexcept;

// Reads the named archive's directory into *list and leaves the archive open
// as the current archive, cursor on its end byte. Nodes still in the list are
// released first. Every header that ReadNextHeader delivers and whose stored
// name passes the list's filter gets a node: appended for sort order 0,
// otherwise placed in front of the first node whose key is not below its
// own, so among equal keys the entry read later stands first. status is set
// to 0 after the open, then:
// - the open failed: the walk's failure (kStatusFileNotOpen for a missing
//   file), list empty;
// - the file holds no method id: the open's kStatusNotAnArchive, list empty;
// - a header fails its tests: kStatusBadFormat, entries before it listed;
// - a node cannot be allocated (or the list holds 65535 already):
//   kStatusOutOfMemory, entries read so far stay;
// - no entry passes the filter: kStatusNoEntries.
// `mode` is passed to OpenArchive.
void ReadDirectory(const std::string& archive_name, EntryList* list,
                   host::OpenMode mode = host::OpenMode::ReadWrite) noexcept;

// Closes the current archive, releases every node and empties the list;
// the filter and the sort order stay.
void ClearList(EntryList* list) noexcept;

// Closes the current archive and releases every node, the filter and the
// list itself. Accepts nullptr.
void DisposeList(EntryList* list) noexcept;

// Unlinks node from the list and releases it; nothing when it is not there.
void RemoveNode(EntryList* list, EntryNode* node) noexcept;

// Appends a pattern made from a path (upper-cased, split into directory,
// base name of at most 8 and extension of at most 3 characters). With
// wildcards: an empty base name is "????????", an empty extension "???", a
// lone "." an empty extension, and a "*" turns the rest of its part into
// "?" up to the full length. Without: "*" is an ordinary character. False
// (status kStatusOutOfMemory, nothing added) when memory runs out.
bool AddNameSpec(NameSpecList* patterns, const std::string& path, bool wildcards) noexcept;

// True when patterns is empty or any pattern matches name. A pattern
// matches when its directory is empty or equal to the name's, the name's
// base and extension are not longer than the pattern's, and each pattern
// character is "?" or the name's character at that position (positions
// beyond the name's end match only "?"). Names are upper-cased first.
bool MatchesNameSpecList(const std::string& name, const NameSpecList& patterns) noexcept;

// Releases every pattern and empties the list.
void FreeNameSpecList(NameSpecList* patterns) noexcept;

}  // namespace archive
