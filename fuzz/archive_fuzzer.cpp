// Any file handed over as an archive: the directory reader, the trailer
// reader and the list command must end with a status, never a crash, keep
// the list consistent, and never change a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "fuzz/fuzz_support.h"
#include "tools/list_command.h"

namespace {

// Walks forward and compares each back link with the node just left, so one pass covers both
// directions. For an empty list previous stays null, so the tail must be null and the count 0.
void CheckList(const archive::EntryList& list, uint64_t file_size) {
  uint32_t count = 0;
  const archive::EntryNode* previous = nullptr;
  for (const archive::EntryNode* node = list.head; node != nullptr; node = node->next) {
    fuzz::Require(node->prev == previous, "prev link agrees with next");
    fuzz::Require(node->dataOffset <= file_size, "body offset inside the file");
    // The offset check above comes first, so this subtraction cannot wrap. In a 100-byte file with
    // a body at 90, a packed size of 11 fails.
    fuzz::Require(node->header.packedSize <= file_size - node->dataOffset, "body inside the file");
    previous = node;
    ++count;
  }
  fuzz::Require(list.tail == previous, "tail is the last node");
  fuzz::Require(count == list.count, "count matches the nodes");
}

const char* const kSorts[] = {"number", "from", "subject", "date"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("INPUT.VRN", data, size);

  archive::ResetCurrentArchive();
  archive::OpenArchive(path, host::OpenMode::Read);
  if (archive::Current().status == archive::kStatusOk) {
    const uint32_t first = archive::Current().firstEntryOffset;
    // Also guards the reads of data below, which reach index first + 6.
    fuzz::Require(first + 6 < size && first + 2 < archive::kEntrySearchLength,
                  "the first entry lies in the search range");
    fuzz::Require(data[first + 2] == '-' && data[first + 3] == 'v' && data[first + 6] == '-',
                  "the first entry starts with a method id");
  }
  archive::CloseArchive();

  archive::EntryList* list = archive::CreateList();
  fuzz::Require(list != nullptr, "list allocated");
  list->sortOrder = static_cast<uint8_t>(size % 4);
  archive::ReadDirectory(path, list, host::OpenMode::Read);
  CheckList(*list, size);
  // Kept in a local because the calls below can change the current status; the later checks
  // compare with this value.
  const archive::StatusCode walk = archive::Current().status;
  fuzz::Require(list->count > 0 || walk != archive::kStatusOk, "an empty directory is reported");
  archive::ArchiveTrailer trailer;
  archive::ReadTrailer(&trailer);
  // After a successful walk the trailer may set any status; after a failed one it must leave the
  // status alone.
  fuzz::Require(archive::Current().status == walk || walk == archive::kStatusOk,
                "the trailer keeps a status already set");
  archive::DisposeList(list);

  for (bool json : {false, true}) {
    archive::ResetCurrentArchive();
    tools::ListOptions options;
    options.archive = path;
    // Divides by 4 first so that this choice varies separately from sortOrder above: size 6 gives
    // sortOrder 2 but the sort name "from".
    options.sort = kSorts[(size / 4) % 4];
    options.json = json;
    std::ostringstream out, err;
    const int code = tools::RunListCommand(options, out, err);
    // A failure is one line naming the archive and the walk's status; an
    // exception caught at the command's edge would give some other text.
    const std::string prefix = "vrn: " + path + ": ";
    const std::string e = err.str();
    if (code == 0) {
      fuzz::Require(e.empty(), "a listing that succeeds reports nothing");
      fuzz::Require(walk == archive::kStatusOk, "success only when the walk succeeded");
    } else {
      fuzz::Require(code == 1, "exit code 0 or 1");
      // The first newline must be the last character, so a second line fails. An empty text
      // already fails the prefix test, before e.size() - 1 could wrap.
      const bool one_status_line = e.compare(0, prefix.size(), prefix) == 0 && e.find('\n') == e.size() - 1 &&
                                   e.find(std::to_string(walk)) != std::string::npos;
      if (!one_status_line) std::fputs(e.c_str(), stderr);
      fuzz::Require(one_status_line, "a failure is reported as the walk's status");
    }
    if (json) {
      // Checked for failed listings too. accept comes before parse because parse throws on
      // malformed text, which would bypass the message given here.
      fuzz::Require(nlohmann::json::accept(out.str()), "the JSON output parses");
      fuzz::Require(nlohmann::json::parse(out.str())["status"] == walk, "the JSON gives the walk's status");
    }
  }
  archive::ResetCurrentArchive();
  return 0;
}
