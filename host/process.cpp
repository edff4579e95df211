// The process: environment, own path, work directory, the end.
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/cp437.h"
#include "host/process.h"

namespace host {
namespace {

std::string g_own_path_override;
std::string g_work_dir;  // host encoding; "" until made
pid_t g_work_dir_owner = 0;

void RemoveWorkDirAtExit() { host::RemoveWorkDir(); }
void (*g_restore_hook)() = nullptr;

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// Makes a private directory under base; "" when it cannot.
std::string MakeWorkDirUnder(const std::string& base) {
  if (base.empty() || base[0] != '/') return std::string();
  std::string cp437;
  std::string name = base;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (name != "/") name += '/';
  name += "vorn-XXXXXX";
  if (!Utf8ToCp437(name, &cp437)) return std::string();
  if (mkdtemp(name.data()) == nullptr) return std::string();
  // mkdtemp makes the directory with mode 0700.
  return name;
}

}  // namespace

std::optional<std::string> GetEnv(const std::string& name) noexcept {
  const char* value = getenv(Cp437ToUtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  std::string converted;
  if (!Utf8ToCp437(value, &converted)) return std::nullopt;
  return converted;
}

void SetEnv(const std::string& name, const std::string& value) noexcept {
  setenv(Cp437ToUtf8(name).c_str(), Cp437ToUtf8(value).c_str(), 1);
}

void UnsetEnv(const std::string& name) noexcept { unsetenv(Cp437ToUtf8(name).c_str()); }

std::string OwnPath() noexcept {
  if (!g_own_path_override.empty()) return g_own_path_override;
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  std::string converted;
  if (!Utf8ToCp437(buffer, &converted)) return std::string();
  return converted;
}

void SetOwnPathForTest(const std::string& path) noexcept { g_own_path_override = path; }

std::string WorkDir() noexcept {
  if (g_work_dir.empty()) {
    const char* tmpdir = getenv("TMPDIR");
    if (tmpdir != nullptr) g_work_dir = MakeWorkDirUnder(tmpdir);
    if (g_work_dir.empty()) g_work_dir = MakeWorkDirUnder("/tmp");
    if (!g_work_dir.empty()) {
      g_work_dir_owner = getpid();
      // A program that ends by returning from main (the archive tool, the
      // test programs) removes its work directory too.
      static bool registered = false;
      if (!registered) registered = std::atexit(RemoveWorkDirAtExit) == 0;
    }
  }
  std::string converted;
  if (g_work_dir.empty() || !Utf8ToCp437(g_work_dir, &converted)) return std::string();
  return converted;
}

void RemoveWorkDir() noexcept {
  if (g_work_dir.empty()) return;
  // A forked child (a test's child process) shares the path but not the
  // directory's ownership: only the process that made it removes it.
  if (getpid() != g_work_dir_owner) {
    g_work_dir.clear();
    return;
  }
  // Depth first and without following links: only the directory's own
  // entries are removed, never what a link points at.
  nftw(g_work_dir.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  g_work_dir.clear();
}

void SetTerminalRestoreHook(void (*hook)()) noexcept { g_restore_hook = hook; }

void Terminate(int exit_code) noexcept {
  std::fflush(nullptr);
  if (g_restore_hook != nullptr) g_restore_hook();
  RemoveWorkDir();
  _exit(exit_code);
}

}  // namespace host
