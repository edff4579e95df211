/*
 * Converts names to code page 437, builds the name filter and walks an archive's directory into a
 * list that the caller's Directory owns.
 */
#include "tools/entry_walk.h"

#include "archive/current_archive.h"
#include "host/cp437.h"
#include "tools/edit_support.h"

namespace tools {

bool HostName(const std::string& utf8, std::string* cp437, std::ostream& err) {
  if (host::Utf8ToCp437(utf8, cp437)) return true;
  err << "vrn: " << utf8 << ": the name has a character outside code page 437\n";
  return false;
}

bool ReadEntries(const std::string& archive, const std::vector<std::string>& patterns, Directory* out,
                 std::ostream& err) {
  std::string name;
  if (!HostName(archive, &name, err)) return false;
  out->list.reset(archive::CreateList());
  if (out->list == nullptr) {
    err << StatusLine(archive, archive::Current().status) << "\n";
    return false;
  }
  for (const std::string& pattern : patterns) {
    std::string cp437;
    if (!HostName(pattern, &cp437, err)) return false;
    // The patterns must be in the filter before ReadDirectory fills the list.
    if (!archive::AddNameSpec(&out->list->nameFilter, cp437, true)) {
      err << StatusLine(archive, archive::Current().status) << "\n";
      return false;
    }
  }
  archive::ReadDirectory(name, out->list.get(), host::OpenMode::Read);
  // The status is copied because later work on the current archive, such as extracting an entry,
  // reports through the same field.
  out->status = archive::Current().status;
  return true;
}

}  // namespace tools
