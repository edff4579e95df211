/*
 * Gives a fuzz run its own scratch directory and puts a checking layer in front of the real file
 * layer. The first call of ScratchDir makes the directory, registers its removal and installs the
 * guard; WriteScratchFile goes through ScratchDir, so a target that starts by writing its input
 * has the guard in place for the code it then tests. The guard judges calls that take a path by
 * where the path lies, and writes and truncations by how the handle was opened. A refused call and
 * a failed Require both remove the directory and abort.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

#include <sanitizer/common_interface_defs.h>

#include "host/file_system.h"

namespace fuzz {
namespace {

// Empty until ScratchDir first runs; the guard keeps its own copy as root_.
std::string g_scratch;

// Removes the scratch directory; also run when the process dies of a
// finding, so that no directory is left behind.
void RemoveScratch() {
  // Can run twice, for instance from Require and again from the death callback. The second run
  // finds nothing to delete, and errors land in ec instead of being thrown while the process is
  // ending.
  if (g_scratch.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_scratch, ec);
}

// Passes every call to the real file layer. A call that would create,
// write, cut, rename, remove or change the attributes of anything outside
// the scratch directory aborts instead; so does a write through a handle
// that was opened for reading.
class GuardedFs : public host::FileSystem {
 public:
  GuardedFs(host::FileSystem& inner, std::string root) : inner_(inner), root_(std::move(root)) {}

  host::DosError Open(const std::string& path, host::OpenMode mode, host::Handle* out) noexcept override {
    // Any mode other than Read counts as writing, so it is refused outside the scratch directory
    // even if no write follows.
    if (mode != host::OpenMode::Read) Inside(path, "open for writing");
    const host::DosError e = inner_.Open(path, mode, out);
    // Recorded only after a successful open, since *out is a usable handle only then.
    if (e == host::kDosOk && mode == host::OpenMode::Read) read_only_.insert(*out);
    return e;
  }
  host::DosError Create(const std::string& path, host::Handle* out) noexcept override {
    Inside(path, "create");
    return inner_.Create(path, out);
  }
  host::DosError CreateExclusive(const std::string& path, host::Handle* out) noexcept override {
    Inside(path, "create");
    return inner_.CreateExclusive(path, out);
  }
  host::IoResult Read(host::Handle h, void* buffer, uint32_t count) noexcept override {
    return inner_.Read(h, buffer, count);
  }
  host::IoResult Write(host::Handle h, const void* buffer, uint32_t count) noexcept override {
    Writable(h, "write");
    return inner_.Write(h, buffer, count);
  }
  host::DosError Seek(host::Handle h, uint64_t offset) noexcept override { return inner_.Seek(h, offset); }
  host::DosError Tell(host::Handle h, uint64_t* offset) noexcept override { return inner_.Tell(h, offset); }
  host::DosError Size(host::Handle h, uint64_t* size_bytes) noexcept override { return inner_.Size(h, size_bytes); }
  host::DosError Truncate(host::Handle h) noexcept override {
    Writable(h, "truncate");
    return inner_.Truncate(h);
  }
  host::DosError Sync(host::Handle h) noexcept override { return inner_.Sync(h); }
  host::DosError Close(host::Handle h) noexcept override {
    // Forgotten on close: if the same handle number were later given to a file opened for writing,
    // a leftover entry would abort a permitted write.
    read_only_.erase(h);
    return inner_.Close(h);
  }
  host::DosError Rename(const std::string& from, const std::string& to) noexcept override {
    // Both ends are checked, because a rename removes one name and may replace the other.
    Inside(from, "rename");
    Inside(to, "rename onto");
    return inner_.Rename(from, to);
  }
  host::DosError Remove(const std::string& path) noexcept override {
    Inside(path, "remove");
    return inner_.Remove(path);
  }
  host::DosError GetAttributes(const std::string& path, uint8_t* attributes) noexcept override {
    return inner_.GetAttributes(path, attributes);
  }
  host::DosError SetAttributes(const std::string& path, uint8_t attributes) noexcept override {
    Inside(path, "set attributes of");
    return inner_.SetAttributes(path, attributes);
  }
  host::DosError GetFileTime(const std::string& path, uint16_t* dos_time, uint16_t* dos_date) noexcept override {
    return inner_.GetFileTime(path, dos_time, dos_date);
  }
  host::DosError SetFileTime(const std::string& path, uint16_t dos_time, uint16_t dos_date) noexcept override {
    Inside(path, "set the time of");
    return inner_.SetFileTime(path, dos_time, dos_date);
  }
  host::DosError FreeSpace(const std::string& path, uint64_t* free_bytes) noexcept override {
    return inner_.FreeSpace(path, free_bytes);
  }
  host::DosError FindFirst(const std::string& pattern, uint8_t attribute_mask,
                           host::FindState* state) noexcept override {
    return inner_.FindFirst(pattern, attribute_mask, state);
  }
  host::DosError FindNext(host::FindState* state, host::FoundEntry* entry) noexcept override {
    return inner_.FindNext(state, entry);
  }
  std::string Resolve(const std::string& path) noexcept override { return inner_.Resolve(path); }
  host::DosError GetCurrentDir(std::string* path) noexcept override { return inner_.GetCurrentDir(path); }
  host::DosError SetCurrentDir(const std::string& path) noexcept override { return inner_.SetCurrentDir(path); }
  host::DosError MakeDir(const std::string& path) noexcept override {
    Inside(path, "make directory");
    return inner_.MakeDir(path);
  }
  host::DosError RemoveDir(const std::string& path) noexcept override {
    Inside(path, "remove directory");
    return inner_.RemoveDir(path);
  }
  host::DosError SyncDir(const std::string& path) noexcept override { return inner_.SyncDir(path); }
  host::DosError LockDir(const std::string& path, int timeout_ms, int* lock) noexcept override {
    return inner_.LockDir(path, timeout_ms, lock);
  }
  void UnlockDir(int lock) noexcept override { inner_.UnlockDir(lock); }

 private:
  void Inside(const std::string& path, const char* what) const noexcept {
    std::error_code ec;
    // Made absolute and normalized before comparing, so ".." cannot hide the target: with root
    // /tmp/s, the path /tmp/s/../a becomes /tmp/a and is refused.
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    // The slash after the root is required: with root /tmp/s, /tmp/s/a passes but /tmp/s2/a does
    // not, and neither does /tmp/s itself. A path that cannot be made absolute is refused as well.
    if (!ec && full.size() > root_.size() && full.compare(0, root_.size(), root_) == 0 &&
        full[root_.size()] == '/') {
      return;
    }
    std::fprintf(stderr, "fuzz: attempt to %s \"%s\" outside %s\n", what, path.c_str(), root_.c_str());
    RemoveScratch();
    std::abort();
  }
  void Writable(host::Handle h, const char* what) const noexcept {
    // Only handles recorded by Open in Read mode are refused; those from Create and
    // CreateExclusive are never in the set.
    if (read_only_.count(h) == 0) return;
    std::fprintf(stderr, "fuzz: attempt to %s handle %d opened for reading\n", what, h);
    RemoveScratch();
    std::abort();
  }

  host::FileSystem& inner_;
  std::string root_;
  std::set<host::Handle> read_only_;
};

}  // namespace

const std::string& ScratchDir() {
  static std::once_flag once;
  // Runs once per process, so all inputs of a run share one directory and one guard.
  std::call_once(once, [] {
    std::random_device random;
    char name[32];
    // The prefix takes 10 characters and the two numbers 8 digits each, so with the final null 27
    // of the 32 bytes are used.
    std::snprintf(name, sizeof name, "vorn-fuzz-%08x%08x", random(), random());
    g_scratch = (std::filesystem::temp_directory_path() / name).lexically_normal().string();
    // Made through the real layer: the guard accepts only paths below the root, so it would refuse
    // to make the root itself.
    Require(host::RealFs().MakeDir(g_scratch) == host::kDosOk, "scratch directory made");
    // Covers a normal exit; the death callback on the next line covers a process ended by the
    // sanitizer, where exit procedures may not run.
    std::atexit(RemoveScratch);
    __sanitizer_set_death_callback(RemoveScratch);
    // Static, so that the pointer handed to SetFs stays valid after this lambda returns.
    static GuardedFs guard(host::RealFs(), g_scratch);
    host::SetFs(&guard);
  });
  return g_scratch;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  // Must come before host::Fs() is read below: on the first call ScratchDir installs the guard,
  // and a reference fetched earlier would be to the layer in place before it.
  const std::string path = ScratchDir() + "/" + name;
  host::FileSystem& fs = host::Fs();
  host::Handle h = host::kNoHandle;
  Require(fs.Create(path, &h) == host::kDosOk, "scratch file created");
  const host::IoResult put = fs.Write(h, data, static_cast<uint32_t>(size));
  // A short write ends the run too; otherwise the target would test a file that differs from its
  // input.
  Require(put.error == host::kDosOk && put.bytes == size, "scratch file written");
  Require(fs.Close(h) == host::kDosOk, "scratch file closed");
  return path;
}

// An ordinary function rather than assert, so the checks stay active when NDEBUG is defined. The
// directory is removed before abort, which does not run the atexit procedures.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz: property violated: %s\n", what);
  RemoveScratch();
  std::abort();
}

}  // namespace fuzz
