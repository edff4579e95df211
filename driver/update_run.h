// The update run: the installer's program body. It prepares the packet,
// checks every packet entry, shows the introduction, finds and offers the
// collection directory, removes the obsolete snippets and installs each
// packet entry the collection lacks, with a progress window; Esc between two
// entries stops the walk.
//
// The batch form runs the same update without the screen: no introduction
// and no prompt, the collection directory given or found by the locator,
// and one line on standard output for each packet entry and each removed
// snippet.
#pragma once

#include <optional>
#include <string>

namespace driver {

struct RunOptions {
  bool batch = false;
  // Batch form: the collection directory; none = the one the locator finds.
  std::optional<std::string> collection_dir;
};

// Runs the body once; requires StartUp to have succeeded. Never returns:
// the program ends through the exit chain with exit code 0 at the run's end
// (also after Esc at the prompt or a directory that does not exist), 1 for
// an empty packet and after a fatal message (not enough disk space, no work
// file, a damaged packet, the collection locked by another program, any
// archive failure).
//
// The packet is checked whole before anything in the collection changes:
// every entry is decoded once and its CRC compared, so a damaged packet
// ends with the status message and leaves the collection untouched.
[[noreturn]] void RunUpdate(const RunOptions& options) noexcept;

// The line the batch form writes for one packet entry (code page 437).
std::string BatchEntryLine(int counter, const std::string& archive_name, const std::string& title,
                           bool installed);

}  // namespace driver
