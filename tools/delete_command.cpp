// `vrn delete`: removes entries from an archive by stored name.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "archive/archive_ops.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "host/cp437.h"
#include "host/file_system.h"
#include "support/dos_path.h"
#include "tools/commands.h"
#include "tools/edit_support.h"

namespace tools {
namespace {

struct DeleteOptions {
  std::string archive;
  std::vector<std::string> patterns;
};

int Fail(std::ostream& err, const std::string& name, archive::StatusCode status) {
  err << StatusLine(name, status) << "\n";
  return 1;
}

// Everything runs under the collection lock: the rebuild, the trailer and,
// when no entry is left, the removal of the archive.
int RunLocked(const std::string& archive_name, const DeleteOptions& o, archive::NameSpecList* names,
              std::ostream& out, std::ostream& err) {
  archive::CurrentArchive& current = archive::Current();
  archive::OpenArchive(archive_name);
  if (current.status != archive::kStatusOk) return Fail(err, o.archive, current.status);
  archive::ArchiveTrailer trailer;
  archive::ReadTrailer(&trailer);
  current.status = archive::kStatusOk;
  // When nothing would remain, the archive is removed in one step instead of
  // being rebuilt empty first: an archive of no entries is no archive.
  uint32_t remaining = 0;
  uint32_t matching = 0;
  archive::EntryHeader header;
  uint32_t data_offset = 0;
  current.cursor = current.firstEntryOffset;
  while (archive::ReadNextHeader(&header, &data_offset)) {
    ++(archive::MatchesNameSpecList(header.storedName, *names) ? matching : remaining);
  }
  if (current.status == archive::kStatusOk && remaining == 0) {
    archive::CloseArchive();
    const archive::StatusCode removed = host::Fs().Remove(archive_name);
    if (removed != archive::kStatusOk) return Fail(err, o.archive, removed);
    out << o.archive << ": " << matching << " entries deleted; none remain, the archive was deleted\n";
    return 0;
  }
  current.status = archive::kStatusOk;
  // The trailer with the number that remain goes in with the rebuild, so
  // entries and trailer change in one rename.
  archive::SetRewriteTrailer(trailer, 0);
  archive::DeleteEntries(*names);
  if (current.status != archive::kStatusOk) return Fail(err, o.archive, current.status);
  const archive::RewriteCounts counts = archive::LastRewriteCounts();
  out << o.archive << ": " << counts.removed << " entries deleted, " << counts.written << " remain\n";
  return 0;
}

int Run(const DeleteOptions& o, std::ostream& out, std::ostream& err) {
  std::string archive_name;
  if (!host::Utf8ToCp437(o.archive, &archive_name)) {
    err << "vrn: " << o.archive << ": the name has a character outside code page 437\n";
    return 1;
  }
  archive::NameSpecList names;
  for (const std::string& p : o.patterns) {
    std::string pattern;
    if (!host::Utf8ToCp437(p, &pattern)) {
      archive::FreeNameSpecList(&names);
      err << "vrn: " << p << ": the pattern has a character outside code page 437\n";
      return 1;
    }
    if (!archive::AddNameSpec(&names, pattern, true)) {
      archive::FreeNameSpecList(&names);
      return Fail(err, o.archive, archive::Current().status);
    }
  }
  const std::string dir = support::PathDir(archive_name);
  const archive::StatusCode lock = archive::HoldCollectionLock(dir);
  int rc = 1;
  if (lock != archive::kStatusOk) {
    rc = Fail(err, o.archive, lock);
  } else {
    rc = RunLocked(archive_name, o, &names, out, err);
    archive::CloseArchive();
    archive::ReleaseCollectionLock(dir);
  }
  archive::FreeNameSpecList(&names);
  return rc;
}

}  // namespace

void AddDeleteCommand(CLI::App& app, int* exit_code) {
  auto o = std::make_shared<DeleteOptions>();
  CLI::App* cmd = app.add_subcommand(
      "delete",
      "Delete the entries whose stored names match the patterns; the trailer is written with the number "
      "that remain, and an archive left without entries is deleted.");
  cmd->add_option("ARCHIVE", o->archive, "The archive file.")->required();
  cmd->add_option("PATTERN", o->patterns, "Stored-name patterns such as 0012.PAS or 00??.PAS.")->required();
  cmd->callback([o, exit_code] { *exit_code = Run(*o, std::cout, std::cerr); });
}

}  // namespace tools
