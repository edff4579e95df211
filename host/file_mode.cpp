/*
 * Turns a code-page-437 path into the on-disk UTF-8 name, then reads the file's mode, widens it
 * and writes it back, giving failures as DOS errors.
 */
#include "host/file_mode.h"

#include <sys/stat.h>

#include <cerrno>

#include "host/cp437.h"
#include "host/file_system.h"
#include "host/file_system_internal.h"

namespace host {

DosError SetExecutable(const std::string& path) noexcept {
  try {
    const std::string native = Cp437ToUtf8(Fs().Resolve(path));
    struct stat st {};
    if (stat(native.c_str(), &st) != 0) return internal::DosErrorFromErrno(errno, false, false);
    // Drops the file-type bits; then 0640 becomes 0750 and 0644 becomes 0755.
    mode_t mode = st.st_mode & 07777;
    mode |= S_IXUSR;
    if ((mode & S_IRGRP) != 0) mode |= S_IXGRP;
    if ((mode & S_IROTH) != 0) mode |= S_IXOTH;
    if (chmod(native.c_str(), mode) != 0) return internal::DosErrorFromErrno(errno, false, false);
    return kDosOk;
  } catch (...) {
    return kDosOutOfMemory;
  }
}

}  // namespace host
