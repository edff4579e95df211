#include "env/collection_locator.h"

#include <optional>

#include "env/reader_config.h"
#include "host/process.h"
#include "support/dos_path.h"
#include "support/file_primitives.h"

namespace env {

namespace {

std::string& CommandInterpreter() noexcept {
  static std::string path;
  return path;
}

}  // namespace

std::string GetEnvValue(std::string_view name) {
  const std::optional<std::string> value = host::GetEnv(std::string(name));
  return value ? *value : std::string();
}

void InitEnvLookup() noexcept { CommandInterpreter() = GetEnvValue(kCommandInterpreterVariable); }

const std::string& CommandInterpreterPath() noexcept { return CommandInterpreter(); }

void FindCollectionDir(std::string* dir) {
  const std::string& configured = TheReaderConfig().configured_dir;
  const std::string candidate = support::FileExists(support::JoinPath(configured, kCollectionProbe))
                                    ? configured
                                    : GetEnvValue(kCollectionVariable);

  // The candidate itself must be a directory. The looser test of the
  // directory a path names would take a file inside an existing directory
  // ("/data/CRT.VRN") for it and suggest "/data/CRT.VRN/", which names
  // nothing.
  if (!candidate.empty() && support::IsDirPath(candidate)) {
    *dir = support::PathWithSlash(support::FullPath(candidate));
  }

  for (const char* probe : {kAnyArchiveProbe, kCollectionProbe, kLastArchiveProbe}) {
    if (!dir->empty()) break;
    *dir = support::LocateAnywhere(probe);
  }

  if (!dir->empty()) {
    *dir = support::PathDir(*dir);
  } else {
    *dir = support::FullPath("");
  }
}

}  // namespace env
