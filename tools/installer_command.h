// `vrn installer`: makes an installer by appending an update packet to the
// installer program, whose packet starts where its program image ends.
#pragma once

#include <ostream>
#include <string>

namespace tools {

// The installer program used when none is named.
inline constexpr char kInstallerProgram[] = "vorn-update";

struct InstallerOptions {
  std::string packet;  // the update packet, UTF-8 host path
  std::string output;  // the installer to write
  std::string from;    // the installer program; empty: kInstallerProgram beside vrn
};

// Checks that the packet is an archive whose directory reads cleanly, then
// writes output = the program's bytes followed by the packet's, and gives it
// execute permission. A failure gives "vrn: NAME: TEXT (N)" on err and
// leaves no output file. Returns 0 or 1.
int RunInstallerCommand(const InstallerOptions& options, std::ostream& out, std::ostream& err) noexcept;

}  // namespace tools
