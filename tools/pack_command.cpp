// `vrn pack`: builds an update packet from a manifest of snippet texts.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "archive/archive_format.h"
#include "archive/archive_ops.h"
#include "archive/crc.h"
#include "host/cp437.h"
#include "host/file_system.h"
#include "support/dos_path.h"
#include "support/strings.h"
#include "tools/commands.h"
#include "tools/edit_support.h"

namespace tools {
namespace {

// Printed as the footer of the command's help. The limits stand here as plain words, so a change
// to a field size, to kMaxTextBytes or to the checks in ReadManifest needs a change here too.
constexpr char kManifestHelp[] =
    "Build an update packet from a manifest: a text file with one row per line, \"#\" starting a "
    "comment line and blank lines ignored, fields separated by \"|\":\n"
    "  file|archive|title|contributor|keywords|date|attribute\n"
    "file is relative to the manifest's directory; archive (at most 12 characters), title (40), "
    "contributor (35) and keywords (70) fill the entry's header; date \"YYYY-MM-DD HH:MM:SS\" (default: "
    "the file's) and attribute (decimal, default: the file's) are optional. Each text (at most 16 MiB) "
    "is stored with a final byte 26 (added when missing) under the names 0001.PAS, 0002.PAS, ... in "
    "manifest order, its identifier the CRC-32 of the stored text from FFFFFFFF without the final "
    "inversion.";

// The largest snippet text a packet carries.
constexpr size_t kMaxTextBytes = 16u << 20;
constexpr char kEndOfText = 26;

struct PackOptions {
  std::string manifest;
  std::string output;
  std::string title;
};

struct Row {
  std::string text;
  HeaderFields fields;
};

// The rows of the packet being built, by stored-name number.
std::vector<Row>* g_rows = nullptr;

// Set as the header hook for AddToArchive. It finds the row again from the staged name: "0001.PAS"
// gives number 1 and row index 0. A name without leading digits gives 0 and a negative one wraps
// to a huge size_t; both leave the header as it was.
void FillFromRow(archive::EntryHeader* header, const std::string& source_path) noexcept {
  const std::string name = support::PathName(support::FileNameOf(source_path));
  const size_t number = static_cast<size_t>(std::atoi(name.c_str()));
  if (g_rows == nullptr || number == 0 || number > g_rows->size()) return;
  ApplyHeaderFields((*g_rows)[number - 1].fields, source_path, header);
}

// Keeps empty fields: "a||b" gives "a", "", "b", and a closing bar adds an empty last field. A bar
// cannot be escaped.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// Reads the manifest into rows. False with a message on err.
bool ReadManifest(const PackOptions& o, std::vector<Row>* rows, std::ostream& err) {
  std::ifstream in(o.manifest, std::ios::binary);
  if (!in) {
    err << "vrn: " << o.manifest << ": cannot read the manifest\n";
    return false;
  }
  const std::string base = support::PathDir(o.manifest);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    // getline on a binary stream leaves the CR of a CR LF line end, which would otherwise join the
    // last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (support::StrIsBlank(line) || line[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      err << "vrn: " << o.manifest << ": line " << line_number << ": " << why << "\n";
      return false;
    };
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() < 5 || f.size() > 7) return fail("expected file|archive|title|contributor|keywords[|date[|attribute]]");
    Row row;
    struct Text {
      size_t index;
      size_t capacity;
      const char* what;
      std::optional<std::string>* field;
    };
    const Text kTexts[] = {
        {1, archive::kArchiveNameFieldSize - 1, "archive name", &row.fields.archiveName},
        {2, archive::kTitleFieldSize - 1, "title", &row.fields.title},
        {3, archive::kContributorFieldSize - 1, "contributor", &row.fields.contributor},
        {4, archive::kKeywordsFieldSize - 1, "keywords", &row.fields.keywords},
    };
    for (const Text& t : kTexts) {
      std::string text, error;
      if (!FieldText(f[t.index], t.capacity, t.what, &text, &error)) return fail(error);
      *t.field = text;
    }
    // Joined without a separator, so base has to end in one. An empty field stays empty and fails
    // at the open below.
    const std::string file = f[0].empty() || f[0][0] == '/' ? f[0] : base + f[0];
    // An empty date counts as no date, which lets a row give an attribute alone:
    // "a.txt|A|T|C|K||32" has 7 fields and takes the file's own time.
    if (f.size() > 5 && !f[5].empty()) {
      row.fields.stamp = ParseDosStamp(f[5]);
      if (!row.fields.stamp) return fail("date is not \"YYYY-MM-DD HH:MM:SS\" from 1980 to 2107");
    } else {
      DosStamp stamp;
      std::string file_cp437;
      // Failure here is not an error: the stamp stays unset and the row goes on.
      if (host::Utf8ToCp437(file, &file_cp437) &&
          host::Fs().GetFileTime(file_cp437, &stamp.time, &stamp.date) == host::kDosOk) {
        row.fields.stamp = stamp;
      }
    }
    if (f.size() > 6 && !f[6].empty()) {
      size_t used = 0;
      unsigned long value = 0;
      try {
        value = std::stoul(f[6], &used, 10);
      } catch (...) {
        used = 0;
      }
      // used is the count of characters stoul consumed, so "12x" gives 2 of 3 and is refused; the
      // catch sets it to 0 for text that is no number or too large.
      if (used == 0 || used != f[6].size() || value > 0xFFFF) return fail("attribute is not a number 0 to 65535");
      row.fields.attribute = static_cast<uint16_t>(value);
    }
    std::ifstream text_in(file, std::ios::binary);
    if (!text_in) return fail("cannot read " + file);
    std::ostringstream text;
    text << text_in.rdbuf();
    row.text = text.str();
    if (row.text.empty() || row.text.back() != kEndOfText) row.text.push_back(kEndOfText);
    // Checked after the final byte is in place, so that byte counts towards the limit: 16777216
    // bytes pass, 16777217 do not.
    if (row.text.size() > kMaxTextBytes) return fail(file + " is longer than 16 MiB");
    row.fields.snippetId = archive::SnippetIdOf(reinterpret_cast<const uint8_t*>(row.text.data()), row.text.size());
    rows->push_back(std::move(row));
  }
  if (rows->empty()) {
    err << "vrn: " << o.manifest << ": the manifest names no file\n";
    return false;
  }
  // Four digits in the stored name end at 9999.
  if (rows->size() > 9999) {
    err << "vrn: " << o.manifest << ": more than 9999 rows\n";
    return false;
  }
  return true;
}

// True when all bytes went out and the close succeeded. The size fits uint32_t because
// ReadManifest caps a text at 16 MiB.
bool WriteText(const std::string& path, const std::string& text) {
  host::Handle h = host::kNoHandle;
  if (host::Fs().Create(path, &h) != host::kDosOk) return false;
  const host::IoResult w = host::Fs().Write(h, text.data(), static_cast<uint32_t>(text.size()));
  const bool ok = w.error == host::kDosOk && w.bytes == text.size();
  // Close stands first so that it runs after a failed or short write too; with ok on the left the
  // handle would stay open.
  return host::Fs().Close(h) == host::kDosOk && ok;
}

int Run(const PackOptions& o, std::ostream& out, std::ostream& err) {
  std::string title, error;
  if (!FieldText(o.title, archive::kTrailerTitleFieldSize - 1, "--title", &title, &error)) {
    err << "vrn: " << error << "\n";
    return 2;
  }
  std::vector<Row> rows;
  if (!ReadManifest(o, &rows, err)) return 1;
  std::string output;
  if (!host::Utf8ToCp437(o.output, &output)) {
    err << "vrn: " << o.output << ": the name has a character outside code page 437\n";
    return 1;
  }

  // The texts are staged in a directory beside the packet, which is built
  // there and renamed into place when complete.
  host::FileSystem& fs = host::Fs();
  // For output "out/U.VRN" the stage is "out/.)pack(U.VRN", so packets with different names in one
  // directory do not share a stage.
  const std::string stage = support::PathDir(output) + ".)pack(" + support::FileNameOf(output);
  const std::string staged_packet = stage + "/PACKET.VRN";
  // Results are ignored, as some of these names may be absent. The files go first since a
  // directory must be empty to be removed.
  auto clean = [&] {
    for (size_t i = 1; i <= rows.size(); ++i) fs.Remove(stage + "/" + support::NumText(static_cast<int64_t>(i), 4, true) + ".PAS");
    fs.Remove(staged_packet);
    fs.Remove(archive::RewriteName(staged_packet));
    fs.RemoveDir(stage);
  };
  // Clears what a run that was cut short left under the same names, which would stand in the way
  // of MakeDir.
  clean();
  if (fs.MakeDir(stage) != host::kDosOk) {
    err << "vrn: " << o.output << ": cannot make the directory " << host::Cp437ToUtf8(stage) << "\n";
    return 1;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string path = stage + "/" + support::NumText(static_cast<int64_t>(i + 1), 4, true) + ".PAS";
    if (!WriteText(path, rows[i].text)) {
      err << "vrn: " << host::Cp437ToUtf8(path) << ": cannot write the text\n";
      clean();
      return 1;
    }
  }
  // The hook receives only a header and a path, so the rows reach it through g_rows. Both are set
  // before AddToArchive and cleared right after it, because rows is local to this call.
  g_rows = &rows;
  archive::SetHeaderFillHook(FillFromRow);
  archive::SetEngineOption(archive::EngineOption::StoreNamesWithoutDirectory);
  uint32_t entries = 0;
  int rc = AddToArchive(staged_packet, o.output, {stage + "/*.PAS"}, title, err, &entries);
  archive::SetHeaderFillHook(nullptr);
  g_rows = nullptr;
  if (rc == 0) {
    // Only a complete packet gets here, so a failed build leaves an earlier packet at output as it
    // was.
    const host::DosError renamed = fs.Rename(staged_packet, output);
    if (renamed != host::kDosOk) {
      err << StatusLine(o.output, renamed) << "\n";
      rc = 1;
    }
  }
  clean();
  if (rc == 0) out << o.output << ": " << entries << " entries\n";
  return rc;
}

}  // namespace

// The callback's copy of o keeps the options alive after this function returns; CLI11 writes into
// them later, during the parse. exit_code is set only when pack is the chosen command.
void AddPackCommand(CLI::App& app, int* exit_code) {
  auto o = std::make_shared<PackOptions>();
  CLI::App* cmd = app.add_subcommand("pack", "Build an update packet from a manifest of snippet texts.");
  cmd->footer(kManifestHelp);
  cmd->add_option("MANIFEST", o->manifest, "The manifest file.")->required();
  cmd->add_option("-o,--output", o->output, "The packet to write (replaced when it exists).")->required();
  cmd->add_option("--title", o->title, "The packet's trailer title (at most 65 characters).")->required();
  cmd->callback([o, exit_code] { *exit_code = Run(*o, std::cout, std::cerr); });
}

}  // namespace tools
