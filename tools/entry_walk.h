// Reading an archive's directory for the commands that take its entries
// (test, extract, convert, installer).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "archive/entry_list.h"
#include "archive/status_codes.h"

namespace tools {

using ListPtr = std::unique_ptr<archive::EntryList, void (*)(archive::EntryList*)>;

// The directory of an archive, read for reading only; the archive stays
// open as the current archive.
struct Directory {
  ListPtr list{nullptr, archive::DisposeList};
  // The walk's status: 0, or the failure that ended it (entries before a
  // damaged header are still listed).
  archive::StatusCode status = archive::kStatusOk;
};

// Reads the directory of archive (a UTF-8 host path), taking only the
// entries whose stored names match one of the UTF-8 patterns (all when there
// are none). False, with a line on err, when a name or pattern has no
// code-page-437 form or memory runs out; a failed walk is not reported here
// (see Directory::status).
bool ReadEntries(const std::string& archive, const std::vector<std::string>& patterns, Directory* out,
                 std::ostream& err);

// A UTF-8 host path in code page 437; false, with a line on err, when it
// has no such form.
bool HostName(const std::string& utf8, std::string* cp437, std::ostream& err);

}  // namespace tools
