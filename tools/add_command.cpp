// `vrn add`: adds files to an archive as new entries.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "archive/archive_format.h"
#include "archive/archive_ops.h"
#include "host/cp437.h"
#include "tools/commands.h"
#include "tools/edit_support.h"

namespace tools {
namespace {

// An option that wasn't given stays empty, which keeps it distinct from one given with a value and
// lets the defaults apply.
struct AddOptions {
  std::string archive;
  std::vector<std::string> files;
  std::optional<std::string> title, contributor, keywords, archive_name, id, date, trailer_title;
  std::optional<uint16_t> attribute;
  bool store_path = false;
};

// The fields the header-fill hook writes; set for the one add in progress.
HeaderFields g_fields;

// The hook receives only the header and the source path, so the option values have to reach it
// through g_fields.
void FillFromOptions(archive::EntryHeader* header, const std::string& source_path) noexcept {
  ApplyHeaderFields(g_fields, source_path, header);
}

// Returns 2 for a bad option value, 1 for a name that can't be converted, and otherwise the result
// of AddToArchive. Options and names are all checked before the hook is set and the archive is
// handed over.
int Run(const AddOptions& o, std::ostream& out, std::ostream& err) {
  HeaderFields fields;
  std::string error;
  // The value refers into the options and the field points into the local fields, so a row is
  // valid only during this call.
  struct TextOption {
    const std::optional<std::string>& value;
    size_t capacity;
    const char* what;
    std::optional<std::string>* field;
  };
  // The help texts in AddAddCommand state these limits as plain numbers; a change to a field size
  // has to be made there too.
  const TextOption kTexts[] = {
      {o.title, archive::kTitleFieldSize - 1, "--title", &fields.title},
      {o.contributor, archive::kContributorFieldSize - 1, "--contributor", &fields.contributor},
      {o.keywords, archive::kKeywordsFieldSize - 1, "--keywords", &fields.keywords},
      {o.archive_name, archive::kArchiveNameFieldSize - 1, "--archive-name", &fields.archiveName},
  };
  for (const TextOption& t : kTexts) {
    if (!t.value) continue;
    std::string text;
    if (!FieldText(*t.value, t.capacity, t.what, &text, &error)) {
      err << "vrn: " << error << "\n";
      return 2;
    }
    *t.field = text;
  }
  // Kept out of the header fields because it describes the archive, not an entry: it goes to
  // AddToArchive as an argument instead of through the hook.
  std::optional<std::string> trailer_title;
  if (o.trailer_title) {
    std::string text;
    if (!FieldText(*o.trailer_title, archive::kTrailerTitleFieldSize - 1, "--trailer-title", &text, &error)) {
      err << "vrn: " << error << "\n";
      return 2;
    }
    trailer_title = text;
  }
  if (o.id) {
    if (*o.id == "auto") {
      fields.snippetIdAuto = true;
    } else {
      size_t used = 0;
      unsigned long value = 0;
      // stoul throws when there are no digits or the number doesn't fit; setting used to 0 sends
      // both cases to the error below.
      try {
        value = std::stoul(*o.id, &used, 16);
      } catch (...) {
        used = 0;
      }
      // Comparing used with the length refuses trailing characters: "12G" stops after 2 of 3. The
      // range check matters where unsigned long has 64 bits, since "100000000" parses there but
      // needs 33 bits.
      if (used == 0 || used != o.id->size() || value > 0xFFFFFFFFul) {
        err << "vrn: --id: not a hexadecimal 32-bit number or \"auto\": " << *o.id << "\n";
        return 2;
      }
      fields.snippetId = static_cast<uint32_t>(value);
    }
  }
  if (o.date) {
    fields.stamp = ParseDosStamp(*o.date);
    if (!fields.stamp) {
      err << "vrn: --date: not a date \"YYYY-MM-DD HH:MM:SS\" from 1980 to 2107: " << *o.date << "\n";
      return 2;
    }
  }
  fields.attribute = o.attribute;

  // The converted name goes to the archive code; messages keep using the UTF-8 form the user
  // typed.
  std::string archive_name;
  if (!host::Utf8ToCp437(o.archive, &archive_name)) {
    err << "vrn: " << o.archive << ": the name has a character outside code page 437\n";
    return 1;
  }
  // Every name is converted before the first file is added, so one bad name stops the command with
  // the archive unchanged.
  std::vector<std::string> files;
  for (const std::string& f : o.files) {
    std::string name;
    if (!host::Utf8ToCp437(f, &name)) {
      err << "vrn: " << f << ": the name has a character outside code page 437\n";
      return 1;
    }
    files.push_back(name);
  }

  // Filled before the hook is set, because the hook reads it for each header it is given.
  g_fields = fields;
  archive::SetHeaderFillHook(FillFromOptions);
  // Both branches write the option, so the result doesn't depend on how it was set before.
  if (o.store_path) {
    archive::ClearEngineOption(archive::EngineOption::StoreNamesWithoutDirectory);
  } else {
    archive::SetEngineOption(archive::EngineOption::StoreNamesWithoutDirectory);
  }
  uint32_t entries = 0;
  const int rc = AddToArchive(archive_name, o.archive, files, trailer_title, err, &entries);
  // Cleared on success and failure alike, so that later archive writes don't pick up these fields.
  archive::SetHeaderFillHook(nullptr);
  if (rc == 0) out << o.archive << ": " << entries << " entries\n";
  return rc;
}

}  // namespace

void AddAddCommand(CLI::App& app, int* exit_code) {
  // Shared with the callback, which runs during parsing, after this function has returned; the
  // options also write straight into this object.
  auto o = std::make_shared<AddOptions>();
  CLI::App* cmd = app.add_subcommand(
      "add",
      "Add files to an archive as new entries, replacing entries of the same stored name; the archive is "
      "created when it does not exist. The trailer is written with the number of entries.");
  cmd->add_option("--title", o->title, "Entry title (at most 40 characters).");
  cmd->add_option("--contributor", o->contributor, "Entry contributor (at most 35 characters).");
  cmd->add_option("--keywords", o->keywords, "Entry keywords (at most 70 characters).");
  cmd->add_option("--archive-name", o->archive_name,
                  "The collection archive the snippet belongs in (at most 12 characters).");
  cmd->add_option("--id", o->id,
                  "Snippet identifier in hexadecimal, or \"auto\": the CRC-32 of the file's bytes from "
                  "FFFFFFFF without the final inversion.");
  cmd->add_option("--date", o->date, "Entry date and time, \"YYYY-MM-DD HH:MM:SS\" (default: the file's).");
  cmd->add_option("--attribute", o->attribute, "Entry attribute word, decimal (default: the file's).");
  cmd->add_option("--trailer-title", o->trailer_title,
                  "Archive title (at most 65 characters); default: the existing one, else the topic "
                  "title of the archive's name, else UNTITLED.");
  cmd->add_flag("--store-path", o->store_path, "Keep the directories in stored names.");
  cmd->add_option("ARCHIVE", o->archive, "The archive file.")->required();
  cmd->add_option("FILE", o->files, "Files to add; the last component may hold ? and *.")->required();
  cmd->callback([o, exit_code] { *exit_code = Run(*o, std::cout, std::cerr); });
}

}  // namespace tools
