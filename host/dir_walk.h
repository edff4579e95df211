// The drive-wide directory walk: every directory reachable from the root of
// the host's one drive, for the last-resort file search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// One directory found by ListDirectoryTree.
struct WalkedDir {
  std::string path;          // code page 437, absolute, ending in "/"
  bool holds_match = false;  // an entry's name matches the probe name
};

// Lists `root` and every directory below it, in no particular order, without
// following symbolic links. Skipped with everything below them: directories
// on pseudo file systems (proc, sysfs, devtmpfs, devpts, cgroup, cgroup2,
// securityfs, debugfs, tracefs, bpf, pstore, configfs, mqueue, hugetlbfs,
// autofs, fusectl, binfmt_misc), directories that cannot be read, and
// directories whose name has no code-page-437 form. `root` is an absolute
// host path in code page 437. When `probe_name` is not empty, holds_match
// tells whether some entry of the directory (of any kind, "." and ".."
// aside) matches it with the directory search's wildcard rules; a name with
// no code-page-437 form matches nothing, as in a directory search. An
// unreadable root gives an empty list. A subdirectory whose code-page-437
// name `skip` accepts is left out with everything below it (nullptr: none).
using SkipDirName = bool (*)(std::string_view name);
std::vector<WalkedDir> ListDirectoryTree(const std::string& root, std::string_view probe_name,
                                         SkipDirName skip = nullptr) noexcept;

// The root of the drive-wide walk: "/" unless a test rooted it elsewhere.
std::string DriveRoot() noexcept;
// Roots the drive-wide walk at `root` (an absolute path ending in "/");
// "" restores "/". For tests and benchmarks.
void SetDriveRootForTest(const std::string& root) noexcept;

}  // namespace host
