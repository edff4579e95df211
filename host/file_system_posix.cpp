// The real file layer over POSIX, the file layer that fails on request, and
// the switch between them.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "host/cp437.h"
#include "host/file_system.h"
#include "host/file_system_internal.h"

namespace host {

namespace internal {

namespace {

char FoldCase(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches without recursion by remembering the latest star and where its run ended. On a mismatch
// that run grows by one character and matching resumes behind the star. With "*B" and "ABB" the
// run grows from "" to "A" to "AB" before the last B fits.
bool Glob(std::string_view pattern, std::string_view name) noexcept {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    // The star must be tested before the letter comparison, or a "*" in the name would use up the
    // pattern's star as a plain character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) noexcept {
  if (Glob(pattern, name)) return true;
  // DOS keeps the extension apart: "NAME.*" also finds "NAME" with none.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    // The dot test above matters for patterns with two dots: "A.?.*" does not match "A.B",
    // although the shortened "A.?" would.
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

bool AttributesMatch(uint8_t attributes, uint8_t mask) noexcept {
  constexpr uint8_t kOnlyWhenAsked = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;
  // Each special bit of the entry must be in the mask, so a hidden directory is not reported to a
  // mask with the hidden bit alone. Read-only and archive bits play no part.
  return (attributes & kOnlyWhenAsked & ~mask) == 0;
}

DosStamp PackDosStamp(const std::tm& local) noexcept {
  const int year = local.tm_year + 1900;
  if (year < 1980) return DosStamp{0, (1 << 5) | 1};
  if (year > 2107) return DosStamp{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  // A leap second (60) counts as 59, which is stored as 29 and reads back as 58.
  const int second = std::min(local.tm_sec, 59);
  DosStamp stamp;
  stamp.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
  stamp.date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return stamp;
}

// Fields are not range-checked: a month of 0 gives tm_mon = -1 and a day of 0 stays 0. mktime
// normalises such values, so the zero date becomes 30 November 1979.
std::tm UnpackDosStamp(uint16_t dos_time, uint16_t dos_date) noexcept {
  std::tm local{};
  local.tm_year = 80 + (dos_date >> 9);
  local.tm_mon = ((dos_date >> 5) & 0x0F) - 1;
  local.tm_mday = dos_date & 0x1F;
  local.tm_hour = dos_time >> 11;
  local.tm_min = (dos_time >> 5) & 0x3F;
  local.tm_sec = (dos_time & 0x1F) * 2;
  local.tm_isdst = -1;
  return local;
}

// Errors without a case of their own, such as EIO and EINVAL, end as a hardware failure. A full
// disk is a write error only if `writing` is set; a create that finds no room reports a hardware
// failure.
DosError DosErrorFromErrno(int err, bool directory_missing, bool writing) noexcept {
  switch (err) {
    case ENOENT:
      return directory_missing ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    // DOS answers "access denied" when a directory is opened, created or
    // deleted as a file, and when a directory that is not empty is removed.
    case EISDIR:
    case ENOTEMPTY:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosOutOfMemory;
    case EXDEV:
      return kDosNotSameDevice;
    case EEXIST:
      return kDosFileExists;
    case ENOSPC:
    case EDQUOT:
      return writing ? kIoDiskWriteError : kIoHardwareFailure;
    default:
      return kIoHardwareFailure;
  }
}

}  // namespace internal

namespace {

// A name that the host cannot take, or that the system cannot show, counts
// as a path that does not exist.
constexpr DosError kNameError = kDosPathNotFound;

bool ToHost(const std::string& path, std::string* host_path) {
  // The system calls take C strings, so an embedded NUL would cut the path short and reach a
  // different file.
  if (path.find('\0') != std::string::npos) return false;
  *host_path = Cp437ToUtf8(path);
  return true;
}

bool FromHost(const std::string& host_name, std::string* name) { return Utf8ToCp437(host_name, name); }

// Folds ASCII letters only; other bytes, including those of multi-byte UTF-8 characters, must be
// equal. The final length test rejects a name that is merely a prefix, such as "AB" against "ABC".
bool EqualNoCase(const char* a, const std::string& b) noexcept {
  size_t i = 0;
  for (; a[i] != '\0'; ++i) {
    if (i >= b.size()) return false;
    const char x = a[i];
    const char y = b[i];
    const char fx = (x >= 'a' && x <= 'z') ? static_cast<char>(x - 32) : x;
    const char fy = (y >= 'a' && y <= 'z') ? static_cast<char>(y - 32) : y;
    if (fx != fy) return false;
  }
  return i == b.size();
}

bool Exists(const std::string& host_path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing and keeps
  // its exact name.
  return lstat(host_path.c_str(), &st) == 0;
}

// The first entry of dir (byte order) whose name equals name but for case and
// has a code-page-437 form; "" when there is none.
std::string FindCaseVariant(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::string();
  std::string best;
  std::string unused;
  while (const dirent* e = readdir(d)) {
    if (!EqualNoCase(e->d_name, name)) continue;
    // readdir has no fixed order, so the smallest name is kept to make the choice repeatable. For
    // "README", with "readme" and "Readme" on disk, the result is "Readme".
    if (!best.empty() && best.compare(e->d_name) <= 0) continue;
    if (!FromHost(e->d_name, &unused)) continue;
    best = e->d_name;
  }
  closedir(d);
  return best;
}

// Resolves each component of a host path case-insensitively where the exact
// name does not exist; from the first component that exists in no case, the
// rest is kept as given.
std::string ResolveHost(const std::string& path) {
  // A path that exists as given exists so in every component: one look-up
  // instead of one per component.
  if (path.empty() || Exists(path)) return path;
  // Holds the resolved part, which is also the directory searched for the next component. If the
  // disk has "data/file.TXT", then "Data/FILE.txt" first gives "data/", and "FILE.txt" is looked
  // up in there.
  std::string out;
  size_t pos = 0;
  bool searching = true;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(pos, slash - pos);
    // Empty components come from a leading or doubled slash. They and the dot names are copied
    // unchanged, so an absolute path starts with out = "/".
    if (searching && !component.empty() && component != "." && component != "..") {
      // The exact spelling wins over a variant, so names that differ only in case can still be
      // reached one by one.
      if (!Exists(out + component)) {
        std::string variant = FindCaseVariant(out, component);
        if (variant.empty()) {
          searching = false;
        } else {
          component = variant;
        }
      }
    }
    out += component;
    if (slash < path.size()) out += '/';
    // For the last component slash equals path.size(), so this steps past the end and stops the
    // loop.
    pos = slash + 1;
  }
  return out;
}

// Whether a directory above the last component of path is missing.
bool DirectoryMissing(const std::string& host_path) {
  // A bare name lies in the current directory, which is taken to exist. For "/x" the parent is the
  // root, not an empty string.
  const size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return false;
  const std::string parent = slash == 0 ? std::string("/") : host_path.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// Takes the error number by value because DirectoryMissing calls stat, which can overwrite errno.
// That extra look-up is made only for ENOENT.
DosError PathError(int err, const std::string& host_path) {
  return internal::DosErrorFromErrno(err, err == ENOENT && DirectoryMissing(host_path), false);
}

// Trailing slashes are dropped first, so "data/" gives "data". The root gives an empty name, which
// AttributesOf allows for.
std::string BaseName(const std::string& host_path) {
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

uint8_t AttributesOf(const struct stat& st, const std::string& base_name) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  if (S_ISREG(st.st_mode)) attributes |= kAttrArchive;
  // Looks at the owner's write bit alone, not at whether this process may write. SetAttributes
  // changes the same bit, so the two agree.
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  if (!base_name.empty() && base_name[0] == '.' && base_name != "." && base_name != "..") {
    attributes |= kAttrHidden;
  }
  return attributes;
}

internal::DosStamp StampOf(const struct stat& st) {
  std::tm local{};
  const time_t mtime = st.st_mtime;
  if (localtime_r(&mtime, &local) == nullptr) {
    // Out of range of the host's calendar: clamp by sign.
    local = std::tm{};
    // The years 1900 and 2200 lie outside the DOS range on either side, so PackDosStamp turns them
    // into its lowest or highest stamp.
    local.tm_year = mtime < 0 ? 0 : 300;
    local.tm_mday = 1;
  }
  return internal::PackDosStamp(local);
}

// Converts and resolves a path given to the layer.
bool HostPath(const std::string& path, std::string* host_path) {
  if (!ToHost(path, host_path)) return false;
  *host_path = ResolveHost(*host_path);
  return true;
}

// Leaves errno from the last attempt for the caller to translate. The mode has an effect only when
// flags contain O_CREAT.
int OpenRetrying(const std::string& host_path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(host_path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}


// The crash-test hook (see file_system.h): the environment is read once, at
// the first call of the real layer.
struct CrashHook {
  bool read = false;
  bool any_kind = true;
  FsCall kind = FsCall::Open;
  long long kill_after = 0;  // 0: never
  // Counts only the calls that pass the kind filter, whereas per_kind below numbers every counted
  // call for the trace.
  long long seen = 0;
  int trace_fd = -1;
  long long per_kind[static_cast<int>(FsCall::kCount)] = {};
};
CrashHook g_hook;

// Indexed by FsCall, so the order must follow the enumerators. The assertion below catches a
// missing name but not two swapped ones. The same strings are accepted in VORN_KILL_CALL.
constexpr const char* kCallNames[] = {
    "open",   "create",         "create-exclusive", "read",           "write",       "seek",       "size",
    "truncate", "sync",         "close",            "rename",         "remove",      "get-attributes",
    "set-attributes", "set-file-time", "free-space", "find-first",    "make-dir",    "remove-dir",
    "sync-dir", "lock",
};
static_assert(sizeof kCallNames / sizeof kCallNames[0] == static_cast<size_t>(FsCall::kCount));

void ReadCrashHook() noexcept {
  g_hook.read = true;
  // Text that is not a number gives 0, which leaves the kill switched off.
  if (const char* n = getenv("VORN_KILL_AFTER_CALLS")) g_hook.kill_after = std::atoll(n);
  if (const char* k = getenv("VORN_KILL_CALL")) {
    for (int i = 0; i < static_cast<int>(FsCall::kCount); ++i) {
      // If no name matches, any_kind stays true and calls of all kinds count.
      if (std::strcmp(k, kCallNames[i]) == 0) {
        g_hook.any_kind = false;
        g_hook.kind = static_cast<FsCall>(i);
      }
    }
  }
  if (const char* t = getenv("VORN_FS_TRACE")) {
    // Appends, so earlier lines in the file stay. A failed open leaves -1, the same as no trace.
    g_hook.trace_fd = open(t, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
}

// Counts one call of the real layer when it is done (at the end of the
// scope): writes its trace line, and kills the process when it is the call
// the hook waits for.
class CountedCall {
 public:
  // Keeps pointers to the caller's strings, not copies, so those strings must outlive this object.
  CountedCall(FsCall kind, const std::string& path, const std::string* second_path = nullptr) noexcept
      : kind_(kind), path_(&path), second_path_(second_path) {}
  CountedCall(FsCall kind, Handle h) noexcept : kind_(kind), handle_(h) {}
  // The handle the call made, for the trace.
  void Made(Handle h) noexcept { handle_ = h; }
  // Runs after the method's return value has been computed, so the trace's own system calls cannot
  // disturb the errno being translated. The trace comes before the kill, so the last line names
  // the fatal call.
  ~CountedCall() {
    if (!g_hook.read) ReadCrashHook();
    const long long nth = ++g_hook.per_kind[static_cast<int>(kind_)];
    if (g_hook.trace_fd >= 0) Trace(nth);
    if (g_hook.kill_after <= 0 || (!g_hook.any_kind && kind_ != g_hook.kind)) return;
    // With a count of 3 and the kind "write", the process dies after the third Write has done its
    // work. SIGKILL cannot be caught, so no clean-up code runs, while data already handed to the
    // kernel stays there.
    if (++g_hook.seen == g_hook.kill_after) kill(getpid(), SIGKILL);
  }
  CountedCall(const CountedCall&) = delete;
  CountedCall& operator=(const CountedCall&) = delete;

 private:
  // One line: the call's kind, its number among calls of that kind, the
  // handle it used or made (-1: none), and the paths it was given.
  void Trace(long long nth) const noexcept {
    char line[1024];
    const int n = std::snprintf(line, sizeof line, "%s %lld %d %s%s%s\n", kCallNames[static_cast<int>(kind_)], nth,
                                handle_, path_ != nullptr ? path_->c_str() : "", second_path_ != nullptr ? " " : "",
                                second_path_ != nullptr ? second_path_->c_str() : "");
    if (n <= 0) return;
    // snprintf returns the length the full line would have had, which can exceed the buffer; at
    // most 1023 bytes are written.
    const size_t length = std::min(static_cast<size_t>(n), sizeof line - 1);
    // A trace line that cannot be written is lost; the call's outcome stands.
    if (write(g_hook.trace_fd, line, length) < 0) return;
  }

  FsCall kind_;
  Handle handle_ = kNoHandle;
  const std::string* path_ = nullptr;
  const std::string* second_path_ = nullptr;
};

// Handles are plain POSIX descriptors and the object has no fields. Path methods go through
// HostPath, make the system call and translate errno at once, before another call can change it.
// Methods without a CountedCall, such as Tell and FindNext, are neither traced nor counted towards
// the kill, so adding one to them would shift the numbering.
class RealFileSystem : public FileSystem {
 public:
  DosError Open(const std::string& path, OpenMode mode, Handle* out) noexcept override {
    CountedCall call(FsCall::Open, path);
    *out = kNoHandle;
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::Read: flags |= O_RDONLY; break;
      case OpenMode::Write: flags |= O_WRONLY; break;
      case OpenMode::ReadWrite: flags |= O_RDWR; break;
    }
    const int fd = OpenRetrying(hp, flags, 0);
    if (fd < 0) return PathError(errno, hp);
    struct stat st;
    // POSIX lets a directory be opened for reading, so it has to be detected afterwards. EISDIR
    // then gives the same "access denied" as opening it for writing.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      return internal::DosErrorFromErrno(EISDIR, false, false);
    }
    *out = fd;
    call.Made(fd);
    return kDosOk;
  }

  DosError Create(const std::string& path, Handle* out) noexcept override {
    CountedCall call(FsCall::Create, path);
    // The path is resolved without regard to case first, so creating "FILE.TXT" empties an
    // existing "file.txt" rather than adding a second file.
    const DosError e = CreateWith(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, out);
    call.Made(*out);
    return e;
  }

  DosError CreateExclusive(const std::string& path, Handle* out) noexcept override {
    CountedCall call(FsCall::CreateExclusive, path);
    // O_EXCL makes the existence test and the creation one step. A name that exists in another
    // case is resolved to that file and therefore also refused with kDosFileExists.
    const DosError e = CreateWith(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, out);
    call.Made(*out);
    return e;
  }

  // POSIX does not promise to move all bytes asked for in one call.
  IoResult Read(Handle h, void* buffer, uint32_t count) noexcept override {
    CountedCall call(FsCall::Read, h);
    IoResult result;
    auto* bytes = static_cast<char*>(buffer);
    // Loops until the count is met, the file ends or an error occurs. With 60 bytes left and 100
    // asked for, the first read gives 60, the next gives 0, and the result is 60 bytes without an
    // error.
    while (result.bytes < count) {
      const ssize_t n = read(h, bytes + result.bytes, count - result.bytes);
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = internal::DosErrorFromErrno(errno, false, false);
        break;
      }
      if (n == 0) break;
      result.bytes += static_cast<uint32_t>(n);
    }
    return result;
  }

  IoResult Write(Handle h, const void* buffer, uint32_t count) noexcept override {
    CountedCall call(FsCall::Write, h);
    IoResult result;
    const auto* bytes = static_cast<const char*>(buffer);
    while (result.bytes < count) {
      const ssize_t n = write(h, bytes + result.bytes, count - result.bytes);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Bytes written before the failure stay counted. If 600 of 1000 bytes fit on the disk, the
        // result is 600 together with kIoDiskWriteError.
        result.error = internal::DosErrorFromErrno(errno, false, true);
        break;
      }
      if (n == 0) break;
      result.bytes += static_cast<uint32_t>(n);
    }
    return result;
  }

  DosError Seek(Handle h, uint64_t offset) noexcept override {
    CountedCall call(FsCall::Seek, h);
    // A larger offset would turn negative in the signed off_t. EINVAL has no case of its own, so
    // the caller sees a hardware failure.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      return internal::DosErrorFromErrno(EINVAL, false, false);
    }
    if (lseek(h, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return internal::DosErrorFromErrno(errno, false, false);
    }
    return kDosOk;
  }

  DosError Tell(Handle h, uint64_t* offset) noexcept override {
    const off_t at = lseek(h, 0, SEEK_CUR);
    if (at < 0) return internal::DosErrorFromErrno(errno, false, false);
    *offset = static_cast<uint64_t>(at);
    return kDosOk;
  }

  DosError Size(Handle h, uint64_t* size_bytes) noexcept override {
    CountedCall call(FsCall::Size, h);
    struct stat st;
    if (fstat(h, &st) != 0) return internal::DosErrorFromErrno(errno, false, false);
    *size_bytes = static_cast<uint64_t>(st.st_size);
    return kDosOk;
  }

  DosError Truncate(Handle h) noexcept override {
    CountedCall call(FsCall::Truncate, h);
    // The new length is the current position, so Seek decides it. A position beyond the end
    // extends the file with zeros, which is why this counts as writing.
    const off_t at = lseek(h, 0, SEEK_CUR);
    if (at < 0 || ftruncate(h, at) != 0) return internal::DosErrorFromErrno(errno, false, true);
    return kDosOk;
  }

  DosError Sync(Handle h) noexcept override {
    CountedCall call(FsCall::Sync, h);
    // Write errors the host had put off can surface here, so a full disk is reported as a write
    // error.
    if (fsync(h) != 0) return internal::DosErrorFromErrno(errno, false, true);
    return kDosOk;
  }

  DosError Close(Handle h) noexcept override {
    CountedCall call(FsCall::Close, h);
    // EINTR counts as closed. On Linux the descriptor is already released by then, and a second
    // close could hit one that another thread has just opened.
    if (close(h) != 0 && errno != EINTR) return internal::DosErrorFromErrno(errno, false, false);
    return kDosOk;
  }

  DosError Rename(const std::string& from, const std::string& to) noexcept override {
    CountedCall call(FsCall::Rename, from, &to);
    std::string hf;
    std::string ht;
    if (!HostPath(from, &hf) || !HostPath(to, &ht)) return kNameError;
    // An existing target file is replaced, including one whose name differs from `to` only in
    // case.
    if (rename(hf.c_str(), ht.c_str()) != 0) {
      // Saved first because the DirectoryMissing checks make system calls of their own.
      const int err = errno;
      return internal::DosErrorFromErrno(err, err == ENOENT && (DirectoryMissing(hf) || DirectoryMissing(ht)),
                                         false);
    }
    return kDosOk;
  }

  DosError Remove(const std::string& path) noexcept override {
    CountedCall call(FsCall::Remove, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    if (unlink(hp.c_str()) != 0) return PathError(errno, hp);
    return kDosOk;
  }

  DosError GetAttributes(const std::string& path, uint8_t* attributes) noexcept override {
    CountedCall call(FsCall::GetAttributes, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    struct stat st;
    if (stat(hp.c_str(), &st) != 0) return PathError(errno, hp);
    *attributes = AttributesOf(st, BaseName(hp));
    return kDosOk;
  }

  DosError SetAttributes(const std::string& path, uint8_t attributes) noexcept override {
    CountedCall call(FsCall::SetAttributes, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    struct stat st;
    if (stat(hp.c_str(), &st) != 0) return PathError(errno, hp);
    // Read-only takes every write permission away; clearing it gives the
    // owner write permission back. The other bits have no host meaning.
    mode_t mode = st.st_mode & 07777;
    // Setting and clearing do not undo each other for group and others: 0664 becomes 0444 when set
    // and 0644 when cleared.
    if (attributes & kAttrReadOnly) {
      mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
      mode |= S_IWUSR;
    }
    if (chmod(hp.c_str(), mode) != 0) return PathError(errno, hp);
    return kDosOk;
  }

  DosError GetFileTime(const std::string& path, uint16_t* dos_time, uint16_t* dos_date) noexcept override {
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    struct stat st;
    if (stat(hp.c_str(), &st) != 0) return PathError(errno, hp);
    const internal::DosStamp stamp = StampOf(st);
    *dos_time = stamp.time;
    *dos_date = stamp.date;
    return kDosOk;
  }

  DosError SetFileTime(const std::string& path, uint16_t dos_time, uint16_t dos_date) noexcept override {
    CountedCall call(FsCall::SetFileTime, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    std::tm local = internal::UnpackDosStamp(dos_time, dos_date);
    // With tm_isdst at -1, mktime itself works out whether daylight saving time applies to that
    // date.
    const time_t when = mktime(&local);
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    if (utimensat(AT_FDCWD, hp.c_str(), times, 0) != 0) return PathError(errno, hp);
    return kDosOk;
  }

  DosError FreeSpace(const std::string& path, uint64_t* free_bytes) noexcept override {
    CountedCall call(FsCall::FreeSpace, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    if (hp.empty()) hp = ".";
    // A file that is yet to be made lives on its directory's file system.
    for (;;) {
      struct statvfs vfs;
      if (statvfs(hp.c_str(), &vfs) == 0) {
        const uint64_t blocks = vfs.f_bavail;
        // f_bavail is counted in units of f_frsize; f_bsize serves when that is zero. The product
        // below stops at UINT64_MAX instead of wrapping.
        const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
        *free_bytes = (unit != 0 && blocks > UINT64_MAX / unit) ? UINT64_MAX : blocks * unit;
        return kDosOk;
      }
      // Only a missing path is worth a try one level up, and the root and "." have no level above
      // them here. "new/sub/file" is tried as "new/sub", then "new", then ".".
      if ((errno != ENOENT && errno != ENOTDIR) || hp == "/" || hp == ".") return PathError(errno, hp);
      while (hp.size() > 1 && hp.back() == '/') hp.pop_back();
      const size_t slash = hp.find_last_of('/');
      hp = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : hp.substr(0, slash);
    }
  }

  // Collects all matches at once, and FindNext hands them out from the first one on. Files created
  // or deleted later do not change a running search. The state is cleared first, so after a
  // failure FindNext reports no more files.
  DosError FindFirst(const std::string& pattern, uint8_t attribute_mask, FindState* state) noexcept override {
    CountedCall call(FsCall::FindFirst, pattern);
    state->matches.clear();
    state->next = 0;
    const size_t slash = pattern.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string name_pattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::string hd;
    if (!HostPath(dir, &hd)) return kNameError;
    DIR* d = opendir(hd.empty() ? "." : hd.c_str());
    if (d == nullptr) return internal::DosErrorFromErrno(errno, true, false);
    // A search for the volume label alone finds nothing: the host has none.
    if (attribute_mask != kAttrVolumeLabel) {
      while (const dirent* e = readdir(d)) {
        const std::string host_name = e->d_name;
        if (host_name == "." || host_name == "..") continue;
        FoundEntry entry;
        // A name with no code-page-437 form cannot be shown or used.
        if (!FromHost(host_name, &entry.name)) continue;
        // Matching uses the code-page-437 name, where an accented letter is one byte and fits one
        // "?"; in UTF-8 it would take two.
        if (!internal::WildcardMatch(name_pattern, entry.name)) continue;
        struct stat st;
        // An entry deleted since readdir, or a link without a target, is skipped and does not end
        // the search.
        if (stat((hd + host_name).c_str(), &st) != 0) continue;
        entry.attributes = AttributesOf(st, host_name);
        if (!internal::AttributesMatch(entry.attributes, attribute_mask)) continue;
        const internal::DosStamp stamp = StampOf(st);
        entry.dos_time = stamp.time;
        entry.dos_date = stamp.date;
        entry.size_bytes = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        state->matches.push_back(std::move(entry));
      }
    }
    closedir(d);
    if (state->matches.empty()) return kDosNoMoreFiles;
    // readdir returns entries in no fixed order; sorting by name bytes makes searches repeatable.
    std::sort(state->matches.begin(), state->matches.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    return kDosOk;
  }

  DosError FindNext(FindState* state, FoundEntry* entry) noexcept override {
    if (state->next >= state->matches.size()) return kDosNoMoreFiles;
    *entry = state->matches[state->next++];
    return kDosOk;
  }

  std::string Resolve(const std::string& path) noexcept override {
    std::string hp;
    std::string resolved;
    // Has no way to report an error, so a path that cannot be converted either way comes back
    // unchanged.
    if (!HostPath(path, &hp) || !FromHost(hp, &resolved)) return path;
    return resolved;
  }

  DosError GetCurrentDir(std::string* path) noexcept override {
    // With a null buffer getcwd allocates one of the right size, which has to be freed here even
    // if the conversion fails.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return internal::DosErrorFromErrno(errno, false, false);
    const bool ok = FromHost(cwd, path);
    std::free(cwd);
    return ok ? kDosOk : kNameError;
  }

  DosError SetCurrentDir(const std::string& path) noexcept override {
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    // The current directory belongs to the whole process, so this changes what every relative path
    // in this layer refers to.
    if (chdir(hp.c_str()) != 0) return internal::DosErrorFromErrno(errno, true, false);
    return kDosOk;
  }

  DosError MakeDir(const std::string& path) noexcept override {
    CountedCall call(FsCall::MakeDir, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    // A directory that exists in another case is found by HostPath, so mkdir fails with EEXIST
    // instead of making a twin.
    if (mkdir(hp.c_str(), 0777) != 0) return PathError(errno, hp);
    return kDosOk;
  }

  DosError RemoveDir(const std::string& path) noexcept override {
    CountedCall call(FsCall::RemoveDir, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    if (rmdir(hp.c_str()) != 0) return PathError(errno, hp);
    return kDosOk;
  }

  // Flushing a file does not necessarily flush its name. This flushes the directory itself, so
  // that entries created, renamed or removed in it reach the disk.
  DosError SyncDir(const std::string& path) noexcept override {
    CountedCall call(FsCall::SyncDir, path);
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    const int fd = OpenRetrying(hp.empty() ? "." : hp, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return internal::DosErrorFromErrno(errno, true, false);
    const int rc = fsync(fd);
    // close may change errno, so the result of fsync is kept before it.
    const int err = errno;
    close(fd);
    // Some file systems cannot flush a directory; nothing is lost by that.
    if (rc != 0 && err != EINVAL) return internal::DosErrorFromErrno(err, false, true);
    return kDosOk;
  }

  // The lock belongs to the open descriptor, which is handed out in `lock` and must stay open
  // until UnlockDir. Each call opens the directory anew, so a second lock from the same process
  // has to wait too.
  DosError LockDir(const std::string& path, int timeout_ms, int* lock) noexcept override {
    CountedCall call(FsCall::Lock, path);
    *lock = -1;
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    const int fd = OpenRetrying(hp.empty() ? "." : hp, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return internal::DosErrorFromErrno(errno, true, false);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    constexpr long kPollNs = 20L * 1000 * 1000;
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      const int err = errno;
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK) {
        close(fd);
        return internal::DosErrorFromErrno(err, false, false);
      }
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1000 - 800 =
      // 200 ms.
      const int64_t waited_ms =
          (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      // Checked after a failed attempt, so a timeout of 0 still tries once. As the pause is 20 ms,
      // the wait can run somewhat past the limit.
      if (waited_ms >= timeout_ms) {
        close(fd);
        // Another program holds the collection: access denied.
        return kDosAccessDenied;
      }
      struct timespec pause = {0, kPollNs};
      nanosleep(&pause, nullptr);
    }
    *lock = fd;
    return kDosOk;
  }

  void UnlockDir(int lock) noexcept override {
    // Accepts the -1 that a failed LockDir leaves behind.
    if (lock < 0) return;
    flock(lock, LOCK_UN);
    close(lock);
  }

 private:
  static DosError CreateWith(const std::string& path, int flags, Handle* out) noexcept {
    *out = kNoHandle;
    std::string hp;
    if (!HostPath(path, &hp)) return kNameError;
    const int fd = OpenRetrying(hp, flags, 0666);
    if (fd < 0) return PathError(errno, hp);
    *out = fd;
    return kDosOk;
  }
};

// Null selects the real layer. The pointer is not owned, so an installed object must live until
// SetFs replaces it.
FileSystem* g_installed = nullptr;

}  // namespace

FileSystem& RealFs() noexcept {
  static RealFileSystem real;
  return real;
}

FileSystem& Fs() noexcept { return g_installed != nullptr ? *g_installed : RealFs(); }

void SetFs(FileSystem* fs) noexcept { g_installed = fs; }

}  // namespace host
