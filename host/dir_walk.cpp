// The drive-wide directory walk over POSIX: openat/fdopendir from each
// directory's own descriptor, entry types from d_type, never following a
// symbolic link, pseudo file systems left out by mount table and by
// file-system type.
#include "host/dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <unordered_set>

#include "host/cp437.h"
#include "host/file_system_internal.h"

namespace host {
namespace {

// File-system types of the kernel's pseudo file systems, by mount-table name
// and by statfs magic number. devtmpfs reports the tmpfs number, so it is
// only recognised by its mount-table name.
constexpr std::string_view kPseudoTypeNames[] = {
    "proc",   "sysfs",   "devtmpfs", "devpts", "cgroup", "cgroup2",   "securityfs", "debugfs", "tracefs",
    "bpf",    "pstore",  "configfs", "mqueue", "hugetlbfs", "autofs", "fusectl",    "binfmt_misc",
};

constexpr int64_t kPseudoMagics[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x73636673,  // securityfs
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0xcafe4a11,  // bpf
    0x6165676c,  // pstore
    0x62656570,  // configfs
    0x19800202,  // mqueue
    0x958458f6,  // hugetlbfs
    0x0187,      // autofs
    0x65735543,  // fusectl
    0x42494e4d,  // binfmt_misc
};

std::string drive_root = "/";

bool IsPseudoType(std::string_view type) {
  for (std::string_view name : kPseudoTypeNames) {
    if (type == name) return true;
  }
  return false;
}

bool IsPseudoMagic(int64_t magic) {
  for (int64_t m : kPseudoMagics) {
    if (m == magic) return true;
  }
  return false;
}

// The mount table escapes blanks, tabs, newlines and backslashes as "\ooo".
std::string UnescapeMountPath(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Mount points of pseudo file systems, as host paths ending in "/".
std::unordered_set<std::string> PseudoMountPoints() {
  std::unordered_set<std::string> points;
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, type, rest;
  while (mounts >> device >> point >> type) {
    std::getline(mounts, rest);
    if (!IsPseudoType(type)) continue;
    std::string path = UnescapeMountPath(point);
    if (path.empty() || path.back() != '/') path.push_back('/');
    points.insert(std::move(path));
  }
  return points;
}

bool IsAscii(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The code-page-437 form of a host name; false when it has none.
bool NameToCp437(const char* host_name, std::string* out) {
  const std::string_view view(host_name);
  if (IsAscii(view)) {
    out->assign(view);
    return true;
  }
  return Utf8ToCp437(std::string(view), out);
}

class TreeLister {
 public:
  TreeLister(std::string_view probe, SkipDirName skip, std::vector<WalkedDir>* out)
      : probe_(probe), skip_(skip), out_(out), pseudo_points_(PseudoMountPoints()) {}

  // Lists the directory open on fd (taken over and closed here), known under
  // host_path and cp437_path (both ending in "/"), and everything below it.
  void List(int fd, std::string* host_path, std::string* cp437_path) {
    struct statfs fs;
    if (fstatfs(fd, &fs) == 0 && IsPseudoMagic(static_cast<int64_t>(fs.f_type))) {
      close(fd);
      return;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      close(fd);
      return;
    }
    const size_t index = out_->size();
    out_->push_back(WalkedDir{*cp437_path, false});

    std::vector<std::string> subdirs;
    std::string name;
    bool match = false;
    while (const dirent* e = readdir(dir)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
      bool is_dir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st;
        is_dir = fstatat(dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (is_dir) subdirs.emplace_back(n);
      if (!match && !probe_.empty() && NameToCp437(n, &name)) {
        match = internal::WildcardMatch(probe_, name);
      }
    }
    (*out_)[index].holds_match = match;

    const size_t host_length = host_path->size();
    const size_t cp437_length = cp437_path->size();
    for (const std::string& sub : subdirs) {
      if (!NameToCp437(sub.c_str(), &name)) continue;
      if (skip_ != nullptr && skip_(name)) continue;
      host_path->append(sub).push_back('/');
      if (pseudo_points_.count(*host_path) == 0) {
        const int child = openat(dirfd(dir), sub.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (child >= 0) {
          cp437_path->append(name).push_back('/');
          List(child, host_path, cp437_path);
          cp437_path->resize(cp437_length);
        }
      }
      host_path->resize(host_length);
    }
    closedir(dir);
  }

 private:
  std::string_view probe_;
  SkipDirName skip_;
  std::vector<WalkedDir>* out_;
  std::unordered_set<std::string> pseudo_points_;
};

}  // namespace

std::vector<WalkedDir> ListDirectoryTree(const std::string& root, std::string_view probe_name,
                                         SkipDirName skip) noexcept {
  std::vector<WalkedDir> dirs;
  try {
    std::string cp437_path = root;
    if (cp437_path.empty() || cp437_path.back() != '/') cp437_path.push_back('/');
    std::string host_path = Cp437ToUtf8(cp437_path);
    const int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return dirs;
    TreeLister lister(probe_name, skip, &dirs);
    lister.List(fd, &host_path, &cp437_path);
  } catch (...) {
    // Out of memory part-way: what was listed so far stands.
  }
  return dirs;
}

std::string DriveRoot() noexcept {
  try {
    return drive_root;
  } catch (...) {
    return "/";
  }
}

void SetDriveRootForTest(const std::string& root) noexcept {
  try {
    drive_root = root.empty() ? std::string("/") : root;
  } catch (...) {
  }
}

}  // namespace host
