/*
 * Writes the selected entries of an archive to files, one at a time, and keeps going when a single
 * entry fails. Run reads the directory through ReadEntries, reduces each stored name to a bare
 * file name with SafeFileName and hands the entry to WriteEntry, which streams the decoded bytes
 * into the file. The archive has to stay open until the loop ends, since ExtractEntry works on the
 * current archive. Failures of entries are gathered in one flag, and a failure of the directory
 * walk is reported after the entries that could be listed.
 */
#include "tools/extract_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "archive/current_archive.h"
#include "archive/extraction.h"
#include "archive/lzhuf.h"
#include "host/cp437.h"
#include "host/file_system.h"
#include "tools/commands.h"
#include "tools/edit_support.h"
#include "tools/entry_walk.h"

namespace tools {
namespace {

// Extracts one entry into the file at path (code page 437); the extraction's
// status, or the host's error when the file cannot be made or written.
archive::StatusCode WriteEntry(const archive::EntryNode& node, const std::string& path, bool force,
                               bool* created) {
  host::FileSystem& fs = host::Fs();
  host::Handle file = host::kNoHandle;
  // Without --force the file must not exist; an exclusive create asks that
  // in one step and never follows a link planted under the name.
  const host::DosError opened = force ? fs.Create(path, &file) : fs.CreateExclusive(path, &file);
  *created = opened == host::kDosOk;
  if (opened != host::kDosOk) return opened;
  // A write that reports no error but takes fewer bytes than it was given counts as a full disk.
  auto write = [&fs, file](const uint8_t* bytes, size_t length) -> uint16_t {
    const host::IoResult r = fs.Write(file, bytes, static_cast<uint32_t>(length));
    if (r.error != host::kDosOk) return r.error;
    return r.bytes == length ? archive::kStatusOk : archive::kStatusDiskFull;
  };
  // The sink must be in place before ExtractEntry runs, and it uses the file handle, so the file
  // is closed only afterwards.
  archive::SetOutputSink(archive::SinkOf(write));
  archive::ExtractEntry(node);
  archive::StatusCode status = archive::Current().status;
  const host::DosError closed = fs.Close(file);
  // A failed close can mean lost data, so it counts as a failure, but it does not hide an earlier
  // one.
  if (status == archive::kStatusOk && closed != host::kDosOk) status = closed;
  // The time is set by path after the close, so that no later write changes it. A file with a CRC
  // mismatch gets its time too, but its status stays the mismatch.
  if (status == archive::kStatusOk || status == archive::kStatusCrcMismatch) {
    const host::DosError stamped = fs.SetFileTime(path, node.header.fileTime, node.header.fileDate);
    if (status == archive::kStatusOk) status = stamped;
  }
  return status;
}

int Run(const ExtractOptions& o, std::ostream& out, std::ostream& err) {
  std::string directory;
  if (!HostName(o.directory, &directory, err)) return 1;
  Directory dir;
  if (!ReadEntries(o.archive, o.patterns, &dir, err)) return 1;
  // Turns false at the first entry that is skipped or fails and is never set back, so later
  // successes cannot turn the exit code into 0.
  bool sound = true;
  for (const archive::EntryNode* node = dir.list->head; node != nullptr; node = node->next) {
    const std::string& stored = node->header.storedName;
    const std::string shown = host::Cp437ToUtf8(stored);
    const std::string name = SafeFileName(stored);
    if (name.empty()) {
      err << "vrn: " << o.archive << ": " << shown << ": no file name left to write it under; skipped\n";
      sound = false;
      continue;
    }
    if (name != stored) {
      err << "vrn: " << o.archive << ": " << shown << ": written as " << host::Cp437ToUtf8(name) << "\n";
    }
    // "out" and "A.PAS" give "out/A.PAS", "/" gives "/A.PAS" without a doubled slash, and an empty
    // directory gives plain "A.PAS".
    const std::string path = directory.empty() || directory.back() == '/' ? directory + name
                                                                            : directory + "/" + name;
    const std::string shown_path = host::Cp437ToUtf8(path);
    bool created = false;
    const archive::StatusCode status = WriteEntry(*node, path, o.force, &created);
    // Testing created as well makes sure that the code came from making the file and not from the
    // extraction.
    if (!created && status == host::kDosFileExists) {
      err << "vrn: " << shown_path << ": exists, not replaced (use --force)\n";
      sound = false;
      continue;
    }
    if (status != archive::kStatusOk) {
      err << StatusLine(o.archive + ": " + shown, status) << "\n";
      sound = false;
      // A file cut short by a failure is no copy of the entry; one that
      // failed its CRC holds every byte as decoded and stays for inspection.
      if (created && status != archive::kStatusCrcMismatch) host::Fs().Remove(path);
      // An entry with a CRC mismatch goes on to be named on out, because its file exists, though
      // the exit code will be 1.
      if (status != archive::kStatusCrcMismatch) continue;
    }
    out << shown_path << "\n";
  }
  archive::CloseArchive();
  if (dir.status != archive::kStatusOk) {
    err << StatusLine(o.archive, dir.status) << "\n";
    return 1;
  }
  return sound ? 0 : 1;
}

}  // namespace

std::string SafeFileName(const std::string& stored_name) {
  // Both separators are cut at whatever the host uses: "..\SRC/A.PAS" becomes "A.PAS", and "SRC/"
  // leaves an empty name, which Run skips.
  const size_t cut = stored_name.find_last_of("/\\");
  std::string last = cut == std::string::npos ? stored_name : stored_name.substr(cut + 1);
  if (last == "." || last == "..") last.clear();
  return last;
}

int RunExtractCommand(const ExtractOptions& options, std::ostream& out, std::ostream& err) noexcept {
  return RunGuarded([&] { return Run(options, out, err); }, err);
}

void AddExtractCommand(CLI::App& app, int* exit_code) {
  // CLI11 fills the options by reference during parsing, after this function has returned. The
  // callback's copy of the shared pointer keeps them alive until then.
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* cmd = app.add_subcommand("extract", "Write entries of an archive to files.");
  cmd->add_option("-C,--directory", options->directory, "Directory to write the files in.")
      ->capture_default_str();
  cmd->add_flag("--force", options->force, "Replace files that exist.");
  cmd->add_option("ARCHIVE", options->archive, "The archive file.")->required();
  cmd->add_option("PATTERN", options->patterns,
                  "Stored-name patterns such as 00??.PAS; only matching entries are written "
                  "(all when none is given).");
  cmd->callback([options, exit_code] { *exit_code = RunExtractCommand(*options, std::cout, std::cerr); });
}

}  // namespace tools
