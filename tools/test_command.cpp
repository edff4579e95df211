/*
 * Extracts the entries of each archive one after another and turns the outcome into lines of text
 * and an exit code. AddTestCommand hooks RunTestCommand into the command line, and that runs
 * TestArchive per archive. ExtractEntry's verdict is not taken from a return value but from the
 * shared archive::Current().status, so it has to be read before the next extraction.
 */
#include "tools/test_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "archive/current_archive.h"
#include "archive/extraction.h"
#include "archive/status_text.h"
#include "host/cp437.h"
#include "tools/commands.h"
#include "tools/edit_support.h"
#include "tools/entry_walk.h"

namespace tools {
namespace {

// Tests one archive; true when it and all its entries are sound.
bool TestArchive(const std::string& archive_name, std::ostream& out, std::ostream& err) {
  Directory dir;
  if (!ReadEntries(archive_name, {}, &dir, err)) return false;
  unsigned total = 0;
  unsigned damaged = 0;
  for (const archive::EntryNode* node = dir.list->head; node != nullptr; node = node->next) {
    ++total;
    archive::ExtractEntry(*node);
    const archive::StatusCode status = archive::Current().status;
    out << host::Cp437ToUtf8(node->header.storedName) << "  ";
    if (status == archive::kStatusOk) {
      out << "ok\n";
    } else {
      ++damaged;
      out << host::Cp437ToUtf8(archive::StatusText(status)) << " (" << status << ")\n";
    }
  }
  archive::CloseArchive();
  if (damaged == 0) {
    // An archive with no entries gives "0 entries ok" and passes.
    out << total << (total == 1 ? " entry ok\n" : " entries ok\n");
  } else {
    out << damaged << " of " << total << (total == 1 ? " entry damaged\n" : " entries damaged\n");
  }
  // A directory that broke off still had its readable entries tested above; the archive then fails
  // even with damaged at 0.
  if (dir.status != archive::kStatusOk) {
    err << StatusLine(archive_name, dir.status) << "\n";
    return false;
  }
  return damaged == 0;
}

}  // namespace

int RunTestCommand(const std::vector<std::string>& archives, std::ostream& out, std::ostream& err) noexcept {
  return RunGuarded(
      [&] {
        bool sound = true;
        for (const std::string& a : archives) {
          if (archives.size() > 1) out << a << ":\n";
          // TestArchive stands left of && so that it runs after an earlier archive failed too.
          sound = TestArchive(a, out, err) && sound;
        }
        return sound ? 0 : 1;
      },
      err);
}

void AddTestCommand(CLI::App& app, int* exit_code) {
  auto archives = std::make_shared<std::vector<std::string>>();
  CLI::App* cmd = app.add_subcommand("test", "Decompress every entry into nothing and check its CRC.");
  cmd->add_option("ARCHIVE", *archives, "The archive files.")->required();
  cmd->callback([archives, exit_code] { *exit_code = RunTestCommand(*archives, std::cout, std::cerr); });
}

}  // namespace tools
