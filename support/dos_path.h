// File and path utilities: splitting and joining paths, directory and drive
// tests, locating a file in the usual places (the current directory, the
// program's own directory, the directories of PATH) and, as a last resort,
// in every directory of the drive; the ordered list the drive-wide walk
// builds on; the DOS version and extended error information.
//
// Paths are host paths in code page 437: the separator is "/", there are no
// drive letters, and the one drive's root is "/". Where the DOS rules speak of
// a drive root ("X:", "X:\"), they apply to "/"; the rule that turns a lone
// letter into a drive does not apply, and ":" is an ordinary character.
// Paths are never cut to a fixed length, because a cut path names another
// file. Existing files and directories are looked up through host::Fs(),
// which resolves each component case-insensitively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dir_walk.h"

namespace support {

// ---- Path texts -------------------------------------------------------------

// p with "/" appended, unless p is empty or already ends with "/".
std::string PathWithSlash(std::string_view p);
// p without its last character when that is a "/" and p is not "/" itself.
std::string StripTrailingSlash(std::string_view p);
// In place: *n := the text after the last "/" of *p, *p := the text up to
// and including that "/", passed through StripTrailingSlash ("/" stays).
// Without a "/": *n := *p and *p := "".
void SplitDirName(std::string* p, std::string* n);

// The platform split of a path: dir up to and including the last "/"; name
// up to the first "." after it; ext from that "." on ("" when none).
struct PathParts {
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts SplitPath(std::string_view p);
// SplitPath(p).dir, with its trailing "/".
std::string PathDir(std::string_view p);
// SplitPath(p).name + SplitPath(p).ext: the file name without its directory.
std::string PathNameExt(std::string_view p);
// SplitPath(p).name: without directory and extension.
std::string PathName(std::string_view p);
// The text after the last "/" of p (all of p when it has none).
std::string FileNameOf(std::string_view p);
// The text before the last "/": "" when there is none, "/" when the last "/"
// is the first character (the root stays whole), else up to but not
// including it. "/data/file.txt" gives "/data", "/file" gives "/".
std::string DirNameOf(std::string_view p);

struct ExtensionDotResult {
  int position = 0;            // 1-based position of the last "." (0: none)
  bool has_extension = false;  // a "." exists and no "/" follows it
};
ExtensionDotResult ExtensionDot(std::string_view n);
// n when it has an extension (ExtensionDot), else n + "." + e.
std::string WithDefaultExtension(std::string_view n, std::string_view e);
// With an extension: n up to and including its last "." followed by e;
// without: n + "." + e. ("read.me", "BAK") gives "read.BAK".
std::string WithExtension(std::string_view n, std::string_view e);

// ---- Platform path services -----------------------------------------------------

// The full path of p: relative to the current directory unless absolute,
// with "." and ".." resolved and repeated "/" folded. A trailing "/" is kept;
// the root is "/". "" gives the current directory.
std::string FullPath(std::string_view p);
// The PATH search: n itself, then n in each directory of PATH (split at
// ":", a "/" added unless the directory ends with one). A hit must exist and
// be neither a directory nor a volume label; n may hold wildcards in its
// last component. Gives the path tried that hit, or "" when none did.
std::string SearchPath(std::string_view n);

// ---- Directory and drive tests -------------------------------------------------

// True when the drive (the root "/") answers a free-space query.
bool DriveValid();
// True when the directory that p names (StripTrailingSlash(DirOfSpec(p)))
// exists: the root always does; any other path when its attributes can be
// read and have the directory bit. "/data/x.txt" tests "/data".
bool DirExists(std::string_view p);
// As DirExists, but p itself (through StripTrailingSlash) is tested, and the
// root is tested with DriveValid.
bool IsDirPath(std::string_view p);
// True when a directory search for p with every attribute (0x3F) finds an
// entry; p may hold wildcards in its last component.
bool AnyFileExists(std::string_view p);

// ---- Composite operations -------------------------------------------------------

// The directory a path pattern names, with a trailing "/": an existing
// directory is taken whole (even with a dot in its name); a last component
// holding ".", "?" or "*", or naming an existing file, is dropped as a file
// name or pattern; any other last component is taken as a directory name
// ("/new" gives "/new/").
// "/data/*.txt" and "/data/x.txt" give "/data/"; "x.txt" gives "".
std::string DirOfSpec(std::string_view p);
// The full path of file name n in the directory d names (DirOfSpec; d may be
// a file inside it). A name with a "." loses any directory part; one without
// keeps it. An empty directory means the root.
// ("/tools/prog", "reader.ini") gives "/tools/reader.ini".
std::string JoinPath(std::string_view d, std::string_view n);

struct LocateResult {
  bool found = false;
  std::string path;
};
// Looks for the file n (not a directory) as given, then in the program's own
// directory, then along PATH. Not found: path is n itself ("" for "").
LocateResult LocateFile(std::string_view n);
// Looks for n (a name or a pattern) as given, in the current directory, along
// PATH, and then in every directory of the drive in ascending order of path;
// gives the full path of the first hit (for a pattern: the pattern behind the
// directory that holds a match), or "" when nothing was found. Directories
// whose name contains "$$FM$$" or starts with ".", and everything below them,
// are not searched by the drive-wide walk.
std::string LocateAnywhere(std::string_view n);

// ---- Ordered list ----------------------------------------------------------------

enum class KeyType : uint8_t {
  Unsigned8 = 1,
  Signed8 = 2,
  Signed16 = 3,
  Signed32 = 4,
  Unsigned16 = 5,
  String = 6,  // length byte, then the characters; bytewise, a prefix first
  Real = 7,    // a double
};

// Answers of a comparison, in the order the list defines them.
enum class Relation : uint8_t { Less = 0, Equal = 1, Greater = 2 };

struct OrderedNode {
  OrderedNode* next = nullptr;
  OrderedNode* previous = nullptr;
  uint8_t* data = nullptr;  // a block of the list's element size
  uint32_t tag = 0;         // given by the caller
  uint8_t flag = 0;
};

// Placement of a new element by Add.
enum class AddMode : uint8_t {
  Sorted = 0,         // ascending, in front of equal elements (1 is the same)
  SortedToo = 1,
  Head = 2,
  AfterCurrent = 3,   // no current element: after the tail
  BeforeCurrent = 4,  // no current element: before the head
  Tail = 5,
};

// A doubly linked list of fixed-size elements, each copied into its own
// block taken from the host heap budget.
class OrderedList {
 public:
  // Tells whether `relation` holds between a and b.
  using CompareRoutine = bool (*)(const OrderedNode& a, const OrderedNode& b, Relation relation);

  OrderedList() noexcept = default;
  ~OrderedList();
  OrderedList(const OrderedList&) = delete;
  OrderedList& operator=(const OrderedList&) = delete;

  // Empties the descriptor (nothing is freed) and sets the element form.
  void Initialise(uint16_t element_size, KeyType key_type) noexcept;
  // Frees every node and its data, then initialises again with the same
  // element size and key type. An empty list is left unchanged.
  void Clear() noexcept;
  // Copies element_size bytes from data into a new node. Dropped without a
  // report (false) when the heap's total free is below element size + 1024
  // bytes or a block cannot be had. After an add the new node is current.
  bool Add(const void* data, AddMode mode, uint32_t tag) noexcept;
  // Compares the data of a and b by the compare routine when set, else by
  // the key type.
  Relation Compare(const OrderedNode& a, const OrderedNode& b) const noexcept;

  void SetCompareRoutine(CompareRoutine routine) noexcept { compare_ = routine; }
  void SetCurrent(OrderedNode* node) noexcept { current_ = node; }
  OrderedNode* head() const noexcept { return head_; }
  OrderedNode* current() const noexcept { return current_; }
  OrderedNode* tail() const noexcept { return tail_; }
  uint16_t count() const noexcept { return count_; }
  uint16_t element_size() const noexcept { return element_size_; }
  KeyType key_type() const noexcept { return key_type_; }

 private:
  void InsertBefore(OrderedNode* node, OrderedNode* at) noexcept;
  void InsertAfter(OrderedNode* node, OrderedNode* at) noexcept;

  uint16_t element_size_ = 0;
  OrderedNode* head_ = nullptr;
  OrderedNode* current_ = nullptr;
  OrderedNode* tail_ = nullptr;
  uint16_t count_ = 0;
  KeyType key_type_ = KeyType::String;
  CompareRoutine compare_ = nullptr;
};

// ---- Directory walk ----------------------------------------------------------------

// The state of a walk over every directory of the drive, in ascending order
// of full path, starting with the starting directory itself. The complete
// list is made by Start, before the first directory is handed out.
struct DirWalk {
  std::string current;  // the directory handed out, ending in "/"; "" at the end
  bool current_holds_match = false;
  uint32_t count = 0;   // directories listed; 0 = no walk in progress
  std::vector<host::WalkedDir> dirs;
  size_t position = 0;  // index of the next directory to hand out
};

// Clears the list; current := the drive's root.
void DirWalkReset(DirWalk* walk);
// Lists the tree below the current directory (the root when that does not
// exist) and makes its first directory current. When probe_name is not
// empty, each directory handed out tells whether it holds an entry matching
// that name (a hint that spares the search of the others).
void DirWalkStart(DirWalk* walk, std::string_view probe_name = {});
// The next directory; current := "" when the walk is over.
void DirWalkNext(DirWalk* walk);

// ---- DOS version and extended error information -------------------------------------

struct DosVersionInfo {
  uint8_t major = 0;
  uint8_t minor = 0;
};
// The version read at start-up. The host has no DOS underneath: 0.0.
DosVersionInfo DosVersion() noexcept;
// Start-up: reads the DOS version.
void InitDosPath() noexcept;

// The extended error information of the last failed call: the code, the
// error class, the suggested action and the locus (1 unknown, 2 block
// device, 3 network, 4 serial device, 5 memory). False when no information
// is available; the outputs are then not touched. The host keeps none, so
// the answer is always false.
bool ExtendedErrorInfo(uint16_t* code, uint8_t* error_class, uint8_t* action,
                       uint8_t* locus) noexcept;

}  // namespace support
