// Path texts, directory tests and file location on the host's one drive.
#include "support/dos_path.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/file_system.h"
#include "host/heap.h"
#include "host/process.h"
#include "support/strings.h"

namespace support {
namespace {

constexpr char kSlash = '/';
constexpr std::string_view kRoot = "/";
// A file search that finds files only: no directory, no volume label.
constexpr uint8_t kAttrFilesOnly = host::kAttrReadOnly | host::kAttrHidden | host::kAttrSystem |
                                   host::kAttrArchive;
// Adds that would leave less than this much heap are dropped.
constexpr uint32_t kListHeapReserveBytes = 1024;

bool EndsWithSlash(std::string_view p) { return !p.empty() && p.back() == kSlash; }

bool HasAnyOf(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

// True when p names an existing file that is neither a directory nor a
// volume label.
bool IsExistingFile(const std::string& p) {
  uint8_t attributes = 0;
  if (host::Fs().GetAttributes(p, &attributes) != host::kDosOk) return false;
  return (attributes & (host::kAttrDirectory | host::kAttrVolumeLabel)) == 0;
}

// A failed lookup, for whatever reason, counts as "not a directory", so callers cannot tell a
// missing path from an unreadable one.
bool IsDirectoryAttr(const std::string& p) {
  uint8_t attributes = 0;
  return host::Fs().GetAttributes(p, &attributes) == host::kDosOk &&
         (attributes & host::kAttrDirectory) != 0;
}

// The walk leaves out directories the file manager keeps its own data in
// ("$$FM$$", in any case: DOS names were upper case) and hidden ones
// (starting with "."), with all below them.
bool SkippedByWalk(std::string_view name) {
  // The mark is looked for anywhere in the upper-cased name, so "old$$fm$$1" is left out as well.
  // The empty test comes first because name[0] needs at least one character.
  return (!name.empty() && name[0] == '.') || StrUpper(name).find("$$FM$$") != std::string::npos;
}

}  // namespace

// ---- Path texts -------------------------------------------------------------

std::string PathWithSlash(std::string_view p) {
  // An empty path stays empty, since adding a slash would turn "no directory given" into the root.
  std::string out(p);
  if (!out.empty() && !EndsWithSlash(out)) out.push_back(kSlash);
  return out;
}

// Takes off a single slash: "/a/" becomes "/a", but "/a//" becomes "/a/". The root is kept whole
// because without its slash it would be an empty path.
std::string StripTrailingSlash(std::string_view p) {
  if (EndsWithSlash(p) && p != kRoot) p.remove_suffix(1);
  return std::string(p);
}

// Splits in place: p comes in as the whole path and goes out as the directory. "/usr/bin" gives
// "/usr" and "bin", "/bin" gives "/" and "bin", "/usr/" gives "/usr" and an empty name. The name
// is copied out before p is overwritten, so the two must be different strings.
void SplitDirName(std::string* p, std::string* n) {
  const size_t slash = p->find_last_of(kSlash);
  if (slash == std::string::npos) {
    *n = std::move(*p);
    // A moved-from string has unspecified content, so it is emptied explicitly.
    p->clear();
    return;
  }
  *n = p->substr(slash + 1);
  *p = StripTrailingSlash(std::string_view(*p).substr(0, slash + 1));
}

// The directory keeps its slash and the extension its dot, so the three parts joined give p again.
// The cut is at the first dot of the last component, unlike ExtensionDot, which takes the last:
// "/a/x.tar.gz" gives "/a/", "x" and ".tar.gz", and ".profile" is all extension with an empty
// name.
PathParts SplitPath(std::string_view p) {
  PathParts parts;
  const size_t slash = p.find_last_of(kSlash);
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  parts.dir = std::string(p.substr(0, name_start));
  const std::string_view rest = p.substr(name_start);
  const size_t dot = rest.find('.');
  parts.name = std::string(rest.substr(0, dot));
  if (dot != std::string_view::npos) parts.ext = std::string(rest.substr(dot));
  return parts;
}

std::string PathDir(std::string_view p) { return SplitPath(p).dir; }

std::string PathNameExt(std::string_view p) {
  PathParts parts = SplitPath(p);
  return parts.name + parts.ext;
}

std::string PathName(std::string_view p) { return SplitPath(p).name; }

std::string FileNameOf(std::string_view p) {
  const size_t slash = p.find_last_of(kSlash);
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

// Unlike PathDir, the result has no trailing slash except for the root: "/a/b" gives "/a", "/b"
// gives "/", and a bare "b" gives an empty string.
std::string DirNameOf(std::string_view p) {
  const size_t slash = p.find_last_of(kSlash);
  if (slash == std::string_view::npos) return std::string();
  if (slash == 0) return std::string(kRoot);
  return std::string(p.substr(0, slash));
}

ExtensionDotResult ExtensionDot(std::string_view n) {
  ExtensionDotResult result;
  const size_t dot = n.find_last_of('.');
  if (dot == std::string_view::npos) return result;
  // The position counts from 1, which makes it the length of the text up to and including the dot.
  // In "report.txt" the dot is at index 6, so the position is 7, and WithExtension keeps the 7
  // characters "report.".
  result.position = static_cast<int>(dot) + 1;
  // A slash after the dot means the dot belongs to a directory: "a.b/c" has a position of 2 but no
  // extension.
  result.has_extension = n.find(kSlash, dot) == std::string_view::npos;
  return result;
}

// The extension is passed without its dot. A name ending in a dot, such as "notes.", already
// counts as having an extension and comes back unchanged.
std::string WithDefaultExtension(std::string_view n, std::string_view e) {
  if (ExtensionDot(n).has_extension) return std::string(n);
  return std::string(n) + "." + std::string(e);
}

// Replaces only what follows the last dot: "x.tar.gz" with "txt" becomes "x.tar.txt". Where
// ExtensionDot reports no extension, one is added, so "a.b/c" becomes "a.b/c.txt".
std::string WithExtension(std::string_view n, std::string_view e) {
  const ExtensionDotResult dot = ExtensionDot(n);
  if (dot.has_extension) return std::string(n.substr(0, static_cast<size_t>(dot.position))) + std::string(e);
  return std::string(n) + "." + std::string(e);
}

// ---- Platform path services -----------------------------------------------------

std::string FullPath(std::string_view p) {
  // Works on the text alone apart from asking for the current directory: the path need not exist,
  // and symbolic links are not followed when ".." is taken out.
  std::string joined;
  if (p.empty() || p[0] != kSlash) {
    std::string cwd;
    if (host::Fs().GetCurrentDir(&cwd) != host::kDosOk || cwd.empty()) cwd = std::string(kRoot);
    joined = PathWithSlash(cwd);
  }
  joined.append(p);

  // The parts are views into joined, so joined must not change until the result has been put
  // together.
  std::vector<std::string_view> parts;
  std::string_view rest(joined);
  while (!rest.empty()) {
    const size_t slash = rest.find(kSlash);
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to remove is dropped, so the path cannot climb above the root:
      // "/a/../../b" becomes "/b".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out.push_back(kSlash);
    out.append(part);
  }
  if (out.empty()) return std::string(kRoot);
  // The loop loses a trailing slash, so it is put back when the caller gave one. The root has
  // returned already and cannot end up as "//".
  if (EndsWithSlash(p)) out.push_back(kSlash);
  return out;
}

// The name is tried as given before PATH is consulted, and such a hit is returned unchanged,
// possibly relative. LocateFile and LocateAnywhere therefore pass the result through FullPath.
std::string SearchPath(std::string_view n) {
  if (n.empty()) return std::string();
  host::FindState state;
  const std::string name(n);
  if (host::Fs().FindFirst(name, kAttrFilesOnly, &state) == host::kDosOk) return name;
  const std::optional<std::string> path = host::GetEnv("PATH");
  if (!path) return std::string();
  std::string dirs = *path;
  while (!dirs.empty()) {
    const std::string dir = StrNextToken(&dirs, ':');
    // An empty PATH entry is skipped and does not stand for the current directory, as it would in
    // a shell.
    if (dir.empty()) continue;
    const std::string candidate = PathWithSlash(dir) + name;
    if (host::Fs().FindFirst(candidate, kAttrFilesOnly, &state) == host::kDosOk) return candidate;
  }
  return std::string();
}

// ---- Directory and drive tests -------------------------------------------------

bool DriveValid() {
  // The amount of free space is thrown away; the test is whether the drive answers the query at
  // all.
  uint64_t free_bytes = 0;
  return host::Fs().FreeSpace(std::string(kRoot), &free_bytes) == host::kDosOk;
}

// The DOS design upper-cases the path before these tests. On the host that
// is left out: the national table turns accented small letters into plain
// capitals (0x82 into "E"), which would name another directory, and the
// lookup already ignores case.
bool DirExists(std::string_view p) {
  const std::string dir = StripTrailingSlash(DirOfSpec(p));
  if (dir == kRoot) return true;
  return IsDirectoryAttr(dir);
}

// Takes p itself as the directory, without splitting off a file name. DirOfSpec calls this, so
// using DirExists or DirOfSpec here would recurse without end.
bool IsDirPath(std::string_view p) {
  const std::string dir = StripTrailingSlash(p);
  if (dir == kRoot) return DriveValid();
  return IsDirectoryAttr(dir);
}

bool AnyFileExists(std::string_view p) {
  host::FindState state;
  return host::Fs().FindFirst(std::string(p), host::kAttrAnyFile, &state) == host::kDosOk;
}

// ---- Composite operations -------------------------------------------------------

std::string DirOfSpec(std::string_view p) {
  // Decides whether the last component is a file name or part of the directory. "/etc/x.conf"
  // gives "/etc/", while "/no/such", having no dot or wildcard and naming no existing file, is
  // kept whole as "/no/such/".
  std::string d(p);
  std::string n;
  SplitDirName(&d, &n);
  // For an existing directory d becomes the whole path, so a dot in its name does not cut it to
  // its parent: "/home/my.dir" gives "/home/my.dir/".
  if (IsDirPath(p)) d = std::string(p);
  std::string r(p);
  // Host executables and many host files have no extension, so a last
  // component that names an existing file is a file name too; otherwise
  // the program's own path would be taken for a directory.
  if (HasAnyOf(n, ".?*") || (!n.empty() && IsExistingFile(std::string(p)))) r = d;
  return PathWithSlash(r);
}

std::string JoinPath(std::string_view d, std::string_view n) {
  std::string dir = StrTrim(DirOfSpec(d));
  std::string name = StrTrim(n);
  // A name containing a dot loses its directory part, one without keeps it: "sub/a.cfg" becomes
  // "a.cfg", but "sub/a" stays.
  if (name.find('.') != std::string::npos) name = PathNameExt(name);
  // The slashes on both sides of the joint are removed because one is added below. For the root
  // this leaves an empty text, and the added slash makes it the root again.
  if (EndsWithSlash(dir)) dir.pop_back();
  if (!name.empty() && name[0] == kSlash) name.erase(0, 1);
  return FullPath(dir + kSlash + name);
}

// Tries the path as given, then the program's own directory, then PATH, and stops at the first
// hit, so a file in the current directory hides one of the same name elsewhere.
LocateResult LocateFile(std::string_view n) {
  LocateResult result;
  if (n.empty()) return result;
  result.path = FullPath(n);
  if (IsExistingFile(result.path)) {
    result.found = true;
    return result;
  }
  // OwnPath names the program file; JoinPath reduces it to its directory through DirOfSpec.
  const std::string in_own_dir = JoinPath(host::OwnPath(), n);
  if (IsExistingFile(in_own_dir)) {
    result.path = in_own_dir;
    result.found = true;
    return result;
  }
  const std::string on_path = SearchPath(n);
  if (!on_path.empty()) {
    result.path = FullPath(on_path);
    result.found = true;
    return result;
  }
  // On failure the caller's own text goes back in place of the absolute path set for the first
  // attempt.
  result.path = std::string(n);
  return result;
}

// The lookups run from cheap to costly: a name found nowhere costs a listing of the whole
// directory tree. Directories refused by SkippedByWalk are not searched in that last step.
std::string LocateAnywhere(std::string_view n) {
  if (n.empty()) return std::string();
  if (AnyFileExists(n)) return FullPath(n);
  const std::string here = PathWithSlash(FullPath(".")) + std::string(n);
  if (AnyFileExists(here)) return here;
  const std::string on_path = SearchPath(n);
  if (!on_path.empty()) return FullPath(on_path);

  // Every directory of the drive. The walk notes which directories hold an
  // entry matching a bare name, so only those are searched; a name with a
  // directory part is searched for in every directory.
  const bool bare_name = n.find(kSlash) == std::string_view::npos;
  DirWalk walk;
  // The reset also sets the current directory to the drive root, which is where DirWalkStart
  // begins.
  DirWalkReset(&walk);
  DirWalkStart(&walk, bare_name ? n : std::string_view());
  while (!walk.current.empty()) {
    if (!bare_name || walk.current_holds_match) {
      // The walk keeps a trailing slash on its current directory, so plain concatenation gives a
      // valid path.
      std::string candidate = walk.current + std::string(n);
      if (AnyFileExists(candidate)) {
        DirWalkReset(&walk);
        return candidate;
      }
    }
    DirWalkNext(&walk);
  }
  DirWalkReset(&walk);
  return std::string();
}

// ---- Ordered list ----------------------------------------------------------------

OrderedList::~OrderedList() { Clear(); }

// Forgets the nodes without releasing them, so a filled list must go through Clear first. It also
// drops the comparison function, which therefore has to be set after this call, and again after
// clearing a list that had nodes.
void OrderedList::Initialise(uint16_t element_size, KeyType key_type) noexcept {
  element_size_ = element_size;
  key_type_ = key_type;
  head_ = current_ = tail_ = nullptr;
  count_ = 0;
  compare_ = nullptr;
}

void OrderedList::Clear() noexcept {
  if (head_ == nullptr) return;
  for (OrderedNode* node = head_; node != nullptr;) {
    // The link is read before the node is released. The release is given element_size_, so that
    // must still be the size the elements were added with.
    OrderedNode* next = node->next;
    host::HeapRelease(node->data, element_size_);
    // The node was built with placement new in a heap block, so its destructor is called by hand
    // before the block goes back.
    node->~OrderedNode();
    host::HeapRelease(node, sizeof(OrderedNode));
    node = next;
  }
  Initialise(element_size_, key_type_);
}

namespace {

template <typename T>
Relation CompareValues(const uint8_t* a, const uint8_t* b) {
  // Copying into locals avoids any demand on the alignment of the element block. For Real keys a
  // NaN is neither less nor equal and so comes out as Greater.
  T x;
  T y;
  std::memcpy(&x, a, sizeof(T));
  std::memcpy(&y, b, sizeof(T));
  if (x < y) return Relation::Less;
  return x == y ? Relation::Equal : Relation::Greater;
}

Relation CompareStrings(const uint8_t* a, const uint8_t* b, uint16_t element_size) {
  // The length byte is limited to the room in the element: with 11-byte elements a length of 200
  // is read as 10 characters. The zero case keeps the unsigned subtraction from wrapping round to
  // a huge limit.
  const size_t room = element_size > 0 ? element_size - 1u : 0u;
  const std::string_view x(reinterpret_cast<const char*>(a + 1), std::min<size_t>(a[0], room));
  const std::string_view y(reinterpret_cast<const char*>(b + 1), std::min<size_t>(b[0], room));
  const int order = x.compare(y);  // bytes compared as unsigned, a prefix first
  if (order < 0) return Relation::Less;
  return order == 0 ? Relation::Equal : Relation::Greater;
}

}  // namespace

Relation OrderedList::Compare(const OrderedNode& a, const OrderedNode& b) const noexcept {
  // The function is asked whether a given relation holds, not which one does, so it takes up to
  // two calls, and Greater is what remains when both say no.
  if (compare_ != nullptr) {
    if (compare_(a, b, Relation::Less)) return Relation::Less;
    return compare_(a, b, Relation::Equal) ? Relation::Equal : Relation::Greater;
  }
  // The key is read from the very start of the element, so a record must have its key first and be
  // at least as large as the key type.
  switch (key_type_) {
    case KeyType::Unsigned8: return CompareValues<uint8_t>(a.data, b.data);
    case KeyType::Signed8: return CompareValues<int8_t>(a.data, b.data);
    case KeyType::Signed16: return CompareValues<int16_t>(a.data, b.data);
    case KeyType::Signed32: return CompareValues<int32_t>(a.data, b.data);
    case KeyType::Unsigned16: return CompareValues<uint16_t>(a.data, b.data);
    case KeyType::String: return CompareStrings(a.data, b.data, element_size_);
    case KeyType::Real: return CompareValues<double>(a.data, b.data);
  }
  return Relation::Equal;
}

// Links the node in and moves the head if needed; the target must already be in the list. The
// count and the current element are left to Add.
void OrderedList::InsertBefore(OrderedNode* node, OrderedNode* at) noexcept {
  node->next = at;
  node->previous = at->previous;
  if (at->previous != nullptr) {
    at->previous->next = node;
  } else {
    head_ = node;
  }
  at->previous = node;
}

void OrderedList::InsertAfter(OrderedNode* node, OrderedNode* at) noexcept {
  node->previous = at;
  node->next = at->next;
  if (at->next != nullptr) {
    at->next->previous = node;
  } else {
    tail_ = node;
  }
  at->next = node;
}

// Stores a copy of element_size_ bytes, so the caller keeps its own data. Both blocks are obtained
// before any link changes, so a false return leaves the list as it was.
bool OrderedList::Add(const void* data, AddMode mode, uint32_t tag) noexcept {
  // For an element of 100 bytes, at least 1124 bytes must be free.
  if (host::TotalFree() < static_cast<uint32_t>(element_size_) + kListHeapReserveBytes) return false;
  void* node_block = host::HeapAllocate(sizeof(OrderedNode));
  if (node_block == nullptr) return false;
  auto* block = static_cast<uint8_t*>(host::HeapAllocate(element_size_ > 0 ? element_size_ : 1));
  if (block == nullptr) {
    host::HeapRelease(node_block, sizeof(OrderedNode));
    return false;
  }
  OrderedNode* node = new (node_block) OrderedNode;
  node->data = block;
  if (element_size_ > 0) std::memcpy(block, data, element_size_);
  node->tag = tag;

  if (head_ == nullptr) {
    // With no other node to be placed against, the mode does not matter.
    head_ = tail_ = node;
  } else {
    switch (mode) {
      case AddMode::Sorted:
      case AddMode::SortedToo: {
        // The search stops at the first element not less than the new one, or at the tail; the
        // comparison after it tells the two apart. With 10, 20, 30 in the list, a new 20 goes
        // before the old 20, and a 40 stops at 30 and goes after it. Equal elements thus end up
        // newest first.
        OrderedNode* at = head_;
        while (Compare(*at, *node) == Relation::Less && at->next != nullptr) at = at->next;
        if (Compare(*at, *node) == Relation::Less) {
          InsertAfter(node, at);
        } else {
          InsertBefore(node, at);
        }
        break;
      }
      case AddMode::Head: InsertBefore(node, head_); break;
      // Without a current element, the new one goes to the end that exists
      // on that side: after the tail, or before the head.
      case AddMode::AfterCurrent: InsertAfter(node, current_ != nullptr ? current_ : tail_); break;
      case AddMode::BeforeCurrent: InsertBefore(node, current_ != nullptr ? current_ : head_); break;
      case AddMode::Tail: InsertAfter(node, tail_); break;
    }
  }
  ++count_;
  // The new element becomes current, so repeated AfterCurrent adds keep their order, while
  // repeated BeforeCurrent adds come out reversed.
  current_ = node;
  return true;
}

// ---- Directory walk ----------------------------------------------------------------

void DirWalkReset(DirWalk* walk) {
  walk->dirs.clear();
  // Clearing alone keeps the capacity; this asks for the memory of a possibly long directory list
  // to be given back.
  walk->dirs.shrink_to_fit();
  walk->count = 0;
  walk->position = 0;
  walk->current = PathWithSlash(host::DriveRoot());
  walk->current_holds_match = false;
}

// The caller chooses the start by what it leaves in walk->current; a directory that does not exist
// is replaced by the root. The whole tree is listed here at once, so directories created later do
// not show up in the walk.
void DirWalkStart(DirWalk* walk, std::string_view probe_name) {
  walk->count = 0;
  const std::string root = PathWithSlash(host::DriveRoot());
  if (!DirExists(walk->current)) walk->current = root;
  walk->dirs = host::ListDirectoryTree(host::Fs().Resolve(FullPath(PathWithSlash(walk->current))),
                                       probe_name, SkippedByWalk);
  // Ascending order of the full path, bytes compared as unsigned: the
  // starting directory, a prefix of all others, comes first.
  std::sort(walk->dirs.begin(), walk->dirs.end(),
            [](const host::WalkedDir& a, const host::WalkedDir& b) { return a.path < b.path; });
  walk->current_holds_match = false;
  if (!walk->dirs.empty()) {
    walk->current = walk->dirs.front().path;
    walk->current_holds_match = walk->dirs.front().holds_match;
    // Entry 0 is already the current one, so DirWalkNext goes on with entry 1.
    walk->position = 1;
    walk->count = static_cast<uint32_t>(walk->dirs.size());
  } else {
    // With an empty listing the caller still sees the root once; the count of 0 makes the next
    // step end the walk.
    walk->current = root;
  }
  walk->current = PathWithSlash(walk->current);
}

void DirWalkNext(DirWalk* walk) {
  if (walk->count != 0 && walk->position < walk->dirs.size()) {
    const host::WalkedDir& dir = walk->dirs[walk->position++];
    walk->current = PathWithSlash(dir.path);
    walk->current_holds_match = dir.holds_match;
  } else {
    // An empty current directory is the end mark that callers loop on, and further calls leave it
    // empty.
    walk->current.clear();
    walk->current_holds_match = false;
  }
}

// ---- DOS version and extended error information -------------------------------------

namespace {
DosVersionInfo dos_version;
}  // namespace

DosVersionInfo DosVersion() noexcept { return dos_version; }

void InitDosPath() noexcept { dos_version = DosVersionInfo{}; }

// Reports that no information is available and leaves the four outputs unwritten, so callers must
// not read them after a false return.
bool ExtendedErrorInfo(uint16_t*, uint8_t*, uint8_t*, uint8_t*) noexcept { return false; }

}  // namespace support
