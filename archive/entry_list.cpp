/*
 * Builds linked lists of an archive's headers, and the name patterns that select among them.
 * ReadDirectory makes the archive the current one, walks its headers, drops those the list's
 * filter rejects and puts each remaining one at its sorted place, so no separate sorting pass is
 * needed. Failures of these steps go to the current archive's status. Memory for lists, nodes and
 * patterns is reserved in the heap budget and must be given back in the same amounts. Clearing or
 * disposing of a list also closes the current archive.
 */
#include "archive/entry_list.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "archive/current_archive.h"
#include "archive/status_codes.h"
#include "host/heap.h"
#include "support/strings.h"

namespace archive {
namespace {

constexpr uint16_t kMaxListCount = UINT16_MAX;
constexpr size_t kMaxTitleLength = 255;

// A path split the DOS way: directory with its trailing "/", base name, and
// extension with its dot (from the last dot of the last component).
struct SplitPath {
  std::string dir;
  std::string base;
  std::string ext;
};

// "docs/a.b.txt" splits into "docs/", "a.b" and ".txt"; "NAME." keeps the lone dot as its
// extension, which sets it apart from "NAME".
SplitPath Split(const std::string& path) {
  SplitPath parts;
  const size_t slash = path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  parts.dir = path.substr(0, name_start);
  const std::string_view name = std::string_view(path).substr(name_start);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    parts.base = std::string(name);
  } else {
    parts.base = std::string(name.substr(0, dot));
    parts.ext = std::string(name.substr(dot));
  }
  return parts;
}

// Allocates through the heap budget: nullptr when the budget or the machine
// has no room.
template <typename T>
T* NewCounted() noexcept {
  // Reserved before allocating and given back when the allocation fails, so a failed call leaves
  // the budget unchanged.
  if (!host::HeapReserve(sizeof(T))) return nullptr;
  T* object = new (std::nothrow) T();
  if (object == nullptr) host::HeapUnreserve(sizeof(T));
  return object;
}

// T must be the type NewCounted was called with, since its size is what goes back to the budget.
template <typename T>
void DeleteCounted(T* object) noexcept {
  if (object == nullptr) return;
  delete object;
  host::HeapUnreserve(sizeof(T));
}

void ReleaseNodes(EntryList* list) noexcept {
  EntryNode* node = list->head;
  while (node != nullptr) {
    EntryNode* next = node->next;
    DeleteCounted(node);
    node = next;
  }
  list->head = nullptr;
  list->tail = nullptr;
  list->count = 0;
}

// True when the key of a is below the key of b. Strings compare byte by
// byte as unsigned codes, a prefix first.
bool KeyLess(uint8_t sort_order, const EntryHeader& a, const EntryHeader& b) noexcept {
  switch (sort_order) {
    case kSortByContributor:
      return std::string_view(a.contributor) < std::string_view(b.contributor);
    case kSortBySubject:
      return std::string_view(a.title) < std::string_view(b.title);
    // Sorting by number does not get here, as AddNode appends in that case; other orders fall back
    // to the file date.
    default:
      return a.fileDate < b.fileDate;
  }
}

// Does not set node->next, so the node must be a new one whose next is still null; the count is
// left to AddNode.
void Append(EntryList* list, EntryNode* node) noexcept {
  node->prev = list->tail;
  if (list->tail == nullptr) {
    list->head = node;
  } else {
    list->tail->next = node;
  }
  list->tail = node;
}

// Places node in front of the first node whose key is not below its own,
// or after the last one.
void InsertSorted(EntryList* list, EntryNode* node) noexcept {
  EntryNode* current = list->head;
  if (current == nullptr) {
    Append(list, node);
    return;
  }
  // Equal keys go in front of those already there: adding 20 to 10, 20, 30 puts it before the old
  // 20.
  while (current->next != nullptr && KeyLess(list->sortOrder, current->header, node->header)) {
    current = current->next;
  }
  // The loop also stops on the last node without comparing it, so that key is tested here: adding
  // 40 to 10, 30 stops on 30 and appends, while adding 20 goes in front of 30.
  if (KeyLess(list->sortOrder, current->header, node->header)) {
    Append(list, node);
    return;
  }
  node->next = current;
  // Taken before current->prev is overwritten below, as that link is the way to the predecessor.
  node->prev = current->prev;
  if (current->prev == nullptr) {
    list->head = node;
  } else {
    current->prev->next = node;
  }
  current->prev = node;
}

bool AddNode(EntryList* list, const EntryHeader& header, uint32_t data_offset) noexcept {
  if (list->count == kMaxListCount) return false;
  EntryNode* node = NewCounted<EntryNode>();
  if (node == nullptr) return false;
  try {
    // Copying the header can throw; the node is not linked yet, so freeing it leaves the list as
    // it was.
    node->header = header;
  } catch (...) {
    DeleteCounted(node);
    return false;
  }
  node->dataOffset = data_offset;
  if (list->sortOrder == kSortByNumber) {
    Append(list, node);
  } else {
    InsertSorted(list, node);
  }
  ++list->count;
  return true;
}

// "*" at position p turns positions p .. length into "?" and makes the part
// `length` characters long.
void ExpandStar(std::string* part, size_t length) {
  const size_t star = part->find('*');
  if (star == std::string::npos) return;
  part->resize(std::min(star, length));
  part->resize(length, '?');
}

bool PatternMatches(const NameSpec& name_spec, const SplitPath& name) noexcept {
  std::string_view ext(name.ext);
  if (!ext.empty()) ext.remove_prefix(1);  // the dot; a lone "." is empty
  if (name.base.size() > name_spec.specName.size() || ext.size() > name_spec.specExt.size()) return false;
  if (!name_spec.specDir.empty() && name_spec.specDir != name.dir) return false;
  // Positions beyond the name's end hold the padding character 0, which
  // only "?" matches.
  for (size_t i = 0; i < name_spec.specName.size(); ++i) {
    const char c = i < name.base.size() ? name.base[i] : '\0';
    if (name_spec.specName[i] != '?' && name_spec.specName[i] != c) return false;
  }
  for (size_t i = 0; i < name_spec.specExt.size(); ++i) {
    const char c = i < ext.size() ? ext[i] : '\0';
    if (name_spec.specExt[i] != '?' && name_spec.specExt[i] != c) return false;
  }
  return true;
}

}  // namespace

EntryList* CreateList() noexcept {
  EntryList* list = NewCounted<EntryList>();
  if (list == nullptr) Current().status = kStatusOutOfMemory;
  return list;
}

EntryList* CreateDisplayList(const std::string& title, uint8_t sort_order,
                             const DisplaySettings& display) noexcept {
  EntryList* list = CreateList();
  if (list == nullptr) return nullptr;
  try {
    list->title = title.substr(0, kMaxTitleLength);
    list->display = display;
  } catch (...) {
    DeleteCounted(list);
    Current().status = kStatusOutOfMemory;
    return nullptr;
  }
  list->sortOrder = sort_order;
  return list;
}

void ReadDirectory(const std::string& archive_name, EntryList* list, host::OpenMode mode) noexcept {
  CurrentArchive& a = Current();
  OpenArchive(archive_name, mode);
  ReleaseNodes(list);
  // A file without a method id has no first entry to start from; walking
  // from another archive's offset would read foreign bytes as headers.
  if (a.status == kStatusNotAnArchive) return;
  // The status of a failed open is replaced here as well; with no file open, the first
  // ReadNextHeader then ends the walk with kStatusFileNotOpen.
  a.status = kStatusOk;
  a.cursor = a.firstEntryOffset;
  EntryHeader header;
  uint32_t data_offset = 0;
  while (a.status == kStatusOk && ReadNextHeader(&header, &data_offset)) {
    if (!MatchesNameSpecList(header.storedName, list->nameFilter)) continue;
    if (!AddNode(list, header, data_offset)) a.status = kStatusOutOfMemory;
  }
  // Also reached when the archive has entries but the filter rejected them all.
  if (a.status == kStatusOk && list->count == 0) a.status = kStatusNoEntries;
}

void ClearList(EntryList* list) noexcept {
  CloseArchive();
  ReleaseNodes(list);
}

void DisposeList(EntryList* list) noexcept {
  CloseArchive();
  if (list == nullptr) return;
  ReleaseNodes(list);
  FreeNameSpecList(&list->nameFilter);
  DeleteCounted(list);
}

void RemoveNode(EntryList* list, EntryNode* node) noexcept {
  // The node is looked up by address first, so null or a node of another list changes nothing and
  // is not dereferenced.
  EntryNode* current = list->head;
  while (current != nullptr && current != node) current = current->next;
  if (current == nullptr) return;
  if (node->prev == nullptr) {
    list->head = node->next;
  } else {
    node->prev->next = node->next;
  }
  if (node->next == nullptr) {
    list->tail = node->prev;
  } else {
    node->next->prev = node->prev;
  }
  --list->count;
  DeleteCounted(node);
}

bool AddNameSpec(NameSpecList* patterns, const std::string& path, bool wildcards) noexcept {
  NameSpec* name_spec = NewCounted<NameSpec>();
  if (name_spec == nullptr) {
    Current().status = kStatusOutOfMemory;
    return false;
  }
  // What the catch block has to give back: 0 until the directory's reservation has succeeded.
  size_t dir_reserved = 0;
  try {
    SplitPath parts = Split(support::StrUpperFixed(path));
    // Cut before any star is expanded; the extension is allowed one more character because its dot
    // is still there.
    parts.base.resize(std::min(parts.base.size(), kSpecNameLength));
    parts.ext.resize(std::min(parts.ext.size(), kSpecExtLength + 1));  // with its dot
    // The directory string is a block of its own.
    if (!host::HeapReserve(parts.dir.size() + 1)) throw std::bad_alloc();
    dir_reserved = parts.dir.size() + 1;
    name_spec->specDir = parts.dir;
    if (wildcards) {
      // A missing part becomes all "?": "NAME" takes any extension of up to kSpecExtLength
      // characters, or none, while "NAME." takes only names whose extension is empty.
      if (parts.base.empty()) parts.base = std::string(kSpecNameLength, '?');
      if (parts.ext.empty()) {
        parts.ext = std::string(kSpecExtLength, '?');
      } else {
        parts.ext.erase(0, 1);  // a lone "." leaves the extension empty
      }
      ExpandStar(&parts.base, kSpecNameLength);
      ExpandStar(&parts.ext, kSpecExtLength);
    } else if (!parts.ext.empty()) {
      parts.ext.erase(0, 1);
    }
    name_spec->specName = parts.base;
    name_spec->specExt = parts.ext;
  } catch (...) {
    host::HeapUnreserve(dir_reserved);
    DeleteCounted(name_spec);
    Current().status = kStatusOutOfMemory;
    return false;
  }
  // Linked in only when complete, so a failure above leaves the pattern list unchanged.
  if (patterns->tail == nullptr) {
    patterns->head = name_spec;
  } else {
    patterns->tail->next = name_spec;
  }
  patterns->tail = name_spec;
  return true;
}

bool MatchesNameSpecList(const std::string& name, const NameSpecList& patterns) noexcept {
  if (patterns.head == nullptr) return true;
  try {
    const SplitPath parts = Split(support::StrUpperFixed(name));
    for (const NameSpec* name_spec = patterns.head; name_spec != nullptr; name_spec = name_spec->next) {
      if (PatternMatches(*name_spec, parts)) return true;
    }
  } catch (...) {
  }
  return false;
}

void FreeNameSpecList(NameSpecList* patterns) noexcept {
  NameSpec* name_spec = patterns->head;
  while (name_spec != nullptr) {
    NameSpec* next = name_spec->next;
    // Gives back the amount AddNameSpec reserved, so specDir must keep its length between the two.
    host::HeapUnreserve(name_spec->specDir.size() + 1);
    DeleteCounted(name_spec);
    name_spec = next;
  }
  patterns->head = nullptr;
  patterns->tail = nullptr;
}

}  // namespace archive
