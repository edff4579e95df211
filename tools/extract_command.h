// `vrn extract`: writes entries of an archive to files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

struct ExtractOptions {
  std::string archive;                // host path, UTF-8
  std::string directory = ".";        // where the files go
  std::vector<std::string> patterns;  // stored-name patterns; none = all
  bool force = false;                 // replace existing files
};

// The file name an entry is written under: the stored name when it is a
// plain name, else its last component (after the last "/" or "\"), so that
// an absolute name, one with "..", or one with a directory part never
// writes outside the chosen directory. Empty when nothing usable is left
// (the name ends in a separator, or its last component is "." or "..").
std::string SafeFileName(const std::string& stored_name);

// Writes each selected entry to DIR/NAME (NAME = SafeFileName; a changed
// name is said on err) with the entry's DOS date and time as the file's
// modification time, and names each file written on out. An existing file
// is left alone unless force is set. An entry whose CRC fails is still
// written, as decoded; any other extraction failure removes the partial
// file. Every failure gives a line "vrn: ARCHIVE: ..." on err. Returns 0
// when every selected entry was written sound, else 1.
int RunExtractCommand(const ExtractOptions& options, std::ostream& out, std::ostream& err) noexcept;

}  // namespace tools
