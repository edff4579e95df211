/*
 * Prints one archive's directory as a table or as a JSON object. Run checks the sort word,
 * converts the names, prepares a list with its order and filter, and lets ReadDirectory fill it.
 * The walk and the trailer read both report through the current archive's status, so the walk's
 * result is saved before the trailer is tried. Output comes first and a failed walk is reported
 * after it, so entries found before the damage are still shown. Run leaves the archive open, and
 * RunGuarded closes it.
 */
#include "tools/list_command.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "archive/archive_format.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/status_codes.h"
#include "host/cp437.h"
#include "tools/commands.h"
#include "tools/edit_support.h"

namespace tools {
namespace {

// Pairs a word of the --sort option with the order code that the entry list takes.
struct SortName {
  const char* name;
  uint8_t order;
};

// These words must match the IsMember list in AddListCommand: one that is missing here would pass
// the parser and then be refused by Run.
constexpr SortName kSortNames[] = {
    {"number", archive::kSortByNumber},
    {"from", archive::kSortByContributor},
    {"subject", archive::kSortBySubject},
    {"date", archive::kSortByDate},
};

// DOS date and time words as "YYYY-MM-DD HH:MM:SS".
std::string DosStamp(uint16_t date, uint16_t time) {
  char text[32];
  // Date 0x1C6F and time 0x6DAF give "1994-03-15 13:45:30". The fields are not checked, so two
  // zero words print as "1980-00-00 00:00:00". Even the largest bit values keep to the column
  // widths, so the text is 19 characters long in every case.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (date >> 9),
                (date >> 5) & 0x0Fu, date & 0x1Fu, static_cast<unsigned>(time >> 11),
                (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2u);
  return text;
}

std::string Utf8(const std::string& cp437) { return host::Cp437ToUtf8(cp437); }

void PrintTable(const archive::EntryList& list, std::ostream& out) {
  // An empty list prints nothing, not even the heading.
  if (list.count == 0) return;
  char line[512];
  std::snprintf(line, sizeof line, "%4s  %-12s  %-6s  %9s  %9s  %-19s  %-8s  %-12s  %s\n", "#", "Name",
                "Method", "Packed", "Unpacked", "Date", "Id", "Archive", "Title");
  out << line;
  // Numbers the printed rows from 1. With patterns or another sort order it is not the entry's
  // position in the archive.
  unsigned number = 0;
  for (const archive::EntryNode* node = list.head; node != nullptr; node = node->next) {
    const archive::EntryHeader& h = node->header;
    // The converted strings are temporaries that live until the end of this statement, which is
    // long enough for snprintf to read them.
    std::snprintf(line, sizeof line, "%4u  %-12s  %-6s  %9u  %9u  %s  %08X  %-12s  %s\n", ++number,
                  Utf8(h.storedName).c_str(), Utf8(h.method).c_str(), static_cast<unsigned>(h.packedSize),
                  static_cast<unsigned>(h.unpackedSize), DosStamp(h.fileDate, h.fileTime).c_str(),
                  static_cast<unsigned>(h.snippetId), Utf8(h.archiveName).c_str(), Utf8(h.title).c_str());
    out << line;
  }
}

nlohmann::ordered_json EntryJson(const archive::EntryNode& node) {
  const archive::EntryHeader& h = node.header;
  // The ordered type keeps the keys in the order written here. Texts are converted because dump
  // throws on strings that are not valid UTF-8. The date and time stay raw DOS words, unlike in
  // the table.
  return {
      {"storedName", Utf8(h.storedName)},
      {"method", Utf8(h.method)},
      {"packedSize", h.packedSize},
      {"unpackedSize", h.unpackedSize},
      {"fileTime", h.fileTime},
      {"fileDate", h.fileDate},
      {"attribute", h.attribute},
      {"snippetId", h.snippetId},
      {"archiveName", Utf8(h.archiveName)},
      {"title", Utf8(h.title)},
      {"contributor", Utf8(h.contributor)},
      {"keywords", Utf8(h.keywords)},
      {"dataCrc", h.dataCrc},
      {"dataOffset", node.dataOffset},
  };
}

int Run(const ListOptions& options, std::ostream& out, std::ostream& err) {
  // 0xFF marks a word that was not found, so no order in kSortNames may have that value.
  uint8_t sort_order = 0xFF;
  for (const SortName& s : kSortNames) {
    if (options.sort == s.name) sort_order = s.order;
  }
  if (sort_order == 0xFF) {
    // The parser already refuses unknown words, but RunListCommand can also be called with options
    // that did not pass through it.
    err << "vrn: unknown sort order " << options.sort << "\n";
    return 1;
  }
  std::string archive_name;
  if (!host::Utf8ToCp437(options.archive, &archive_name)) {
    err << "vrn: " << options.archive << ": the name has a character outside code page 437\n";
    return 1;
  }

  std::unique_ptr<archive::EntryList, void (*)(archive::EntryList*)> list(archive::CreateList(),
                                                                          archive::DisposeList);
  archive::CurrentArchive& current = archive::Current();
  if (list == nullptr) {
    err << StatusLine(options.archive, current.status) << "\n";
    return 1;
  }
  // Order and filter belong to the list and must be set before ReadDirectory fills it.
  list->sortOrder = sort_order;
  for (const std::string& pattern : options.patterns) {
    std::string cp437;
    if (!host::Utf8ToCp437(pattern, &cp437)) {
      err << "vrn: " << pattern << ": the pattern has a character outside code page 437\n";
      return 1;
    }
    if (!archive::AddNameSpec(&list->nameFilter, cp437, true)) {
      err << StatusLine(options.archive, current.status) << "\n";
      return 1;
    }
  }

  // Listing never changes the archive, so it opens it for reading only.
  archive::ReadDirectory(archive_name, list.get(), host::OpenMode::Read);
  // Saved now because the status is reset below for the trailer, while the JSON, the failure line
  // and the exit code need the walk's own result.
  const archive::StatusCode walk_status = current.status;
  // A file that opened but is no archive counts as not opened, so no offset, table or trailer is
  // shown for it. A walk that broke off at a damaged header still counts as opened.
  const bool opened = current.file != host::kNoHandle && walk_status != archive::kStatusNotAnArchive;

  // The trailer is read on its own, whatever the walk met.
  bool has_trailer = false;
  archive::ArchiveTrailer trailer;
  if (opened) {
    // Without the reset, a failed walk would make has_trailer false even when the trailer was read
    // well.
    current.status = archive::kStatusOk;
    archive::ReadTrailer(&trailer);
    has_trailer = current.status == archive::kStatusOk;
  }

  if (options.json) {
    // The object is printed even when the archive could not be opened; then status holds the
    // failure and firstEntryOffset and trailer are null.
    nlohmann::ordered_json doc;
    doc["status"] = walk_status;
    // Both branches are wrapped because the conditional operator needs a common type for a number
    // and null.
    doc["firstEntryOffset"] = opened ? nlohmann::ordered_json(current.firstEntryOffset) : nlohmann::ordered_json(nullptr);
    if (has_trailer) {
      doc["trailer"] = {{"title", Utf8(trailer.title)}, {"entryCount", trailer.entryCount}};
    } else {
      doc["trailer"] = nullptr;
    }
    // Created explicitly so that an archive without matching entries gives [] and not null.
    doc["entries"] = nlohmann::ordered_json::array();
    for (const archive::EntryNode* node = list->head; node != nullptr; node = node->next) {
      doc["entries"].push_back(EntryJson(*node));
    }
    out << doc.dump(2) << "\n";
  } else if (opened) {
    PrintTable(*list, out);
    if (has_trailer) {
      out << "Trailer: \"" << Utf8(trailer.title) << "\", " << trailer.entryCount << " entries\n";
    } else {
      out << "no trailer\n";
    }
  }

  // A missing trailer does not get here as a failure, because only the walk's status is tested.
  if (walk_status != archive::kStatusOk) {
    err << StatusLine(options.archive, walk_status) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunListCommand(const ListOptions& options, std::ostream& out, std::ostream& err) noexcept {
  return RunGuarded([&] { return Run(options, out, err); }, err);
}

void AddListCommand(CLI::App& app, int* exit_code) {
  // The options must outlive this function, since CLI11 writes into them at parse time; the
  // callback holds a share of them.
  auto options = std::make_shared<ListOptions>();
  CLI::App* list = app.add_subcommand("list", "List the entries of an archive.");
  list->add_flag("--json", options->json,
                 "Print one JSON object (status, firstEntryOffset, trailer, entries) instead of a table.");
  list->add_option("--sort", options->sort,
                   "Order of the entries: number (archive order), from (by contributor), "
                   "subject (by title) or date (by date, time of day ignored).")
      ->check(CLI::IsMember({"number", "from", "subject", "date"}))
      ->capture_default_str();
  list->add_option("ARCHIVE", options->archive, "The archive file.")->required();
  list->add_option("PATTERN", options->patterns,
                   "Stored-name patterns such as 00??.PAS or *.*; only matching entries are listed "
                   "(all when none is given).");
  list->callback([options, exit_code] { *exit_code = RunListCommand(*options, std::cout, std::cerr); });
}

}  // namespace tools
