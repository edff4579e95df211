/*
 * Builds an installer by copying the installer program and then an update packet into one output
 * file. Run first reads the packet's directory as a check, and creates the output only once that
 * has passed, so a bad packet leaves an existing output untouched. From then on the first error is
 * kept together with the name it belongs to, the later steps are skipped except the close, and the
 * output is removed.
 */
#include "tools/installer_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "archive/current_archive.h"
#include "archive/status_codes.h"
#include "host/cp437.h"
#include "host/file_mode.h"
#include "host/file_system.h"
#include "host/process.h"
#include "tools/commands.h"
#include "tools/edit_support.h"
#include "tools/entry_walk.h"

namespace tools {
namespace {

constexpr uint32_t kCopyBlockBytes = 65536;

// Appends the whole file at path to output.
host::DosError AppendFile(const std::string& path, host::Handle output) {
  host::FileSystem& fs = host::Fs();
  host::Handle input = host::kNoHandle;
  if (const host::DosError e = fs.Open(path, host::OpenMode::Read, &input); e != host::kDosOk) return e;
  // The non-throwing form turns a lack of memory into an error code, so the input is still closed
  // below.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyBlockBytes]);
  host::DosError error = buffer == nullptr ? host::kDosOutOfMemory : host::kDosOk;
  while (error == host::kDosOk) {
    const host::IoResult r = fs.Read(input, buffer.get(), kCopyBlockBytes);
    if (r.error != host::kDosOk) {
      error = r.error;
      break;
    }
    // Only an empty read ends the copy; a short one is written out and the loop reads on.
    if (r.bytes == 0) break;
    const host::IoResult w = fs.Write(output, buffer.get(), r.bytes);
    if (w.error != host::kDosOk) error = w.error;
    else if (w.bytes < r.bytes) error = archive::kStatusDiskFull;
  }
  fs.Close(input);
  return error;
}

std::string ParentDir(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "/usr/bin/vrn" gives "/usr/bin", "/vrn" gives "/" and a bare "vrn" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

int Run(const InstallerOptions& o, std::ostream& out, std::ostream& err) {
  std::string packet, output, from;
  if (!HostName(o.packet, &packet, err) || !HostName(o.output, &output, err)) return 1;
  if (o.from.empty()) {
    const std::string own_dir = ParentDir(host::OwnPath());
    // The root already ends in a slash, so none is added there: "/" gives "/vorn-update".
    from = own_dir + (own_dir == "/" ? "" : "/") + kInstallerProgram;
  } else if (!HostName(o.from, &from, err)) {
    return 1;
  }

  // An installer with a packet it cannot read would fail only on the
  // user's machine; the packet is checked here.
  {
    Directory dir;
    // No patterns are passed, so the walk is not narrowed to some of the entries.
    if (!ReadEntries(o.packet, {}, &dir, err)) return 1;
    // ReadEntries leaves the packet open as the current archive. It is closed here before
    // AppendFile opens the same file to copy it.
    archive::CloseArchive();
    if (dir.status != archive::kStatusOk) {
      err << StatusLine(o.packet, dir.status) << "\n";
      return 1;
    }
  }

  host::FileSystem& fs = host::Fs();
  host::Handle file = host::kNoHandle;
  if (const host::DosError e = fs.Create(output, &file); e != host::kDosOk) {
    err << StatusLine(o.output, e) << "\n";
    return 1;
  }
  // Holds the name for the failure line and is moved on before each step, so that an error is
  // reported against the file that caused it.
  std::string failed = host::Cp437ToUtf8(from);
  host::DosError error = AppendFile(from, file);
  if (error == host::kDosOk) {
    failed = o.packet;
    // The packet must follow the program, because the installer looks for it where its program
    // image ends.
    error = AppendFile(packet, file);
  }
  // The file is closed even after a failed copy, but a close error is reported only when nothing
  // failed before it.
  const host::DosError closed = fs.Close(file);
  if (error == host::kDosOk && closed != host::kDosOk) {
    failed = o.output;
    error = closed;
  }
  if (error == host::kDosOk) {
    failed = o.output;
    // Permission is given last, so an incomplete file is not made executable.
    error = host::SetExecutable(output);
  }
  if (error != host::kDosOk) {
    err << StatusLine(failed, error) << "\n";
    fs.Remove(output);
    return 1;
  }
  out << o.output << "\n";
  return 0;
}

}  // namespace

int RunInstallerCommand(const InstallerOptions& options, std::ostream& out, std::ostream& err) noexcept {
  return RunGuarded([&] { return Run(options, out, err); }, err);
}

void AddInstallerCommand(CLI::App& app, int* exit_code) {
  // The callback shares ownership of the options, which CLI11 fills only when the command line is
  // parsed.
  auto options = std::make_shared<InstallerOptions>();
  CLI::App* cmd = app.add_subcommand("installer", "Make an installer: the installer program with a packet appended.");
  cmd->add_option("PACKET", options->packet, "The update packet (an archive).")->required();
  cmd->add_option("-o,--output", options->output, "The installer to write.")->required();
  cmd->add_option("--from", options->from,
                  "The installer program (default: vorn-update beside this vrn).");
  cmd->callback([options, exit_code] { *exit_code = RunInstallerCommand(*options, std::cout, std::cerr); });
}

}  // namespace tools
