/*
 * Turns the text of READER.INI into ReaderConfig values and back, and passes the display and
 * printer settings on to the ui and host modules. Reading parses the text into ReaderConfigLines,
 * which hold only what the lines said; ReadReaderConfig lays them over its defaults and applies
 * the result. Writing builds the whole text before the file is created. InitEnvironment reads
 * first and normalises afterwards, and EnvironmentExit writes, each on the one TheReaderConfig
 * object, whose config_path carries over from reading to writing.
 */
#include "env/reader_config.h"

#include <string>

#include "env/files_internal.h"
#include "host/file_system.h"
#include "host/process.h"
#include "host/screen.h"
#include "support/dos_path.h"
#include "support/strings.h"
#include "ui/sound.h"

namespace env {

namespace {

constexpr char kEndOfText = 26;
constexpr uint32_t kReadChunkBytes = 4096;

// The value arrives upper-cased from ParseReaderConfig and must equal a scheme name exactly. The
// monochrome row is skipped, so a file cannot ask for it by name.
std::optional<ui::SchemeId> SchemeByName(std::string_view name) {
  for (int i = 0; i < ui::kSchemeCount; ++i) {
    const auto id = static_cast<ui::SchemeId>(i);
    if (id != ui::SchemeId::kMonochrome && ui::SchemeName(id) == name) return id;
  }
  return std::nullopt;
}

// The name of the scheme whose slot 0 is slot0; "" when none has it (the
// monochrome row shares slot 0 with no named scheme).
std::string_view SchemeNameBySlot0(uint8_t slot0) {
  for (int i = 0; i < ui::kSchemeCount; ++i) {
    const auto id = static_cast<ui::SchemeId>(i);
    if (id != ui::SchemeId::kMonochrome && ui::SchemeRowOf(id)[0] == slot0) {
      return ui::SchemeName(id);
    }
  }
  return {};
}

// Indexed by the numeric value of SortOrder, so the order here must follow the enum. ApplyLine
// reads back only the first letter, which therefore has to stay different for each name.
constexpr std::string_view kSortNames[] = {"NUMBER", "FROM", "SUBJECT", "DATE"};

bool IsYes(std::string_view value) { return value == "YES" || value == "TRUE"; }
bool IsNo(std::string_view value) { return value == "NO" || value == "FALSE"; }
const char* YesNo(bool flag) { return flag ? "YES" : "NO"; }

// VORNADDS=YES and SHOWSTATS=NO record nothing, because ReadReaderConfig has already set those
// values as defaults. An empty directory value is still recorded, unlike an empty extension or
// printer name.
void ApplyLine(std::string_view key, const std::string& value, ReaderConfigLines* lines) {
  if (key == "COLOR") {
    if (auto id = SchemeByName(value)) lines->scheme = id;
  } else if (key == "43/50") {
    if (IsYes(value)) lines->many_lines = true;
  } else if (key == "VORNADDS") {
    if (IsNo(value)) lines->additions_off = true;
  } else if (key == "SHOWSTATS") {
    if (IsYes(value)) lines->statistics_on = true;
  } else if (key == "SORT") {
    if (value.empty()) return;
    switch (value[0]) {
      case 'N': lines->sort_order = SortOrder::kNumber; break;
      case 'F': lines->sort_order = SortOrder::kFrom; break;
      case 'S': lines->sort_order = SortOrder::kSubject; break;
      case 'D': lines->sort_order = SortOrder::kDate; break;
      default: break;
    }
  } else if (key == "TEXTEXT") {
    if (!value.empty()) lines->text_extension = support::StrCut(value, kTextExtensionLength);
  } else if (key == "PRINTER") {
    if (!value.empty()) lines->printer = support::StrCut(value, kPrinterNameLength);
  } else if (key == "VORNDIR") {
    lines->configured_dir = value;
  } else if (key == "EXTRACTDIR") {
    lines->extract_dir = value;
  }
  // "USEPKUNZIP" and every other key: no effect.
}

// The whole content of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* text) {
  host::FileSystem& fs = host::Fs();
  host::Handle h = host::kNoHandle;
  if (fs.Open(path, host::OpenMode::Read, &h) != host::kDosOk) return false;
  text->clear();
  char chunk[kReadChunkBytes];
  bool ok = true;
  for (;;) {
    const host::IoResult r = fs.Read(h, chunk, kReadChunkBytes);
    text->append(chunk, r.bytes);
    if (r.error != host::kDosOk) ok = false;
    // A full chunk may have more behind it, so a short read marks the end: a file of exactly 4096
    // bytes takes a second read that yields 0 bytes.
    if (r.error != host::kDosOk || r.bytes < kReadChunkBytes) break;
  }
  fs.Close(h);
  return ok;
}

std::string CurrentDir() {
  std::string dir;
  if (host::Fs().GetCurrentDir(&dir) != host::kDosOk) dir.clear();
  return dir;
}

}  // namespace

ReaderConfig& TheReaderConfig() noexcept {
  static ReaderConfig config;
  return config;
}

ReaderConfigLines ParseReaderConfig(std::string_view text) {
  ReaderConfigLines lines;
  const size_t end = text.find(kEndOfText);
  if (end != std::string_view::npos) text = text.substr(0, end);
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    // Without a line feed lf is npos and substr takes all that remains, so a last line with no
    // line end still counts.
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    // The CR goes before the length cut, so it does not use up one of the 255 characters.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxConfigLineLength) line = line.substr(0, kMaxConfigLineLength);

    const support::ConfigLine parsed = support::ParseConfigLine(line);
    if (parsed.key.empty()) continue;
    ApplyLine(parsed.key, support::StrUpper(parsed.value), &lines);
  }
  return lines;
}

std::string FormatReaderConfig(const ReaderConfig& config, uint8_t scheme_slot0,
                               bool many_lines_active) {
  const auto sort = static_cast<size_t>(config.sort_order);
  const std::string_view sort_name = sort < std::size(kSortNames) ? kSortNames[sort] : kSortNames[0];
  std::string out;
  auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append("=").append(value).append("\r\n");
  };
  line("COLOR", SchemeNameBySlot0(scheme_slot0));
  line("43/50", YesNo(many_lines_active));
  line("SORT", sort_name);
  line("TEXTEXT", config.text_extension);
  line("EXTRACTDIR", support::PathWithSlash(config.extract_dir));
  line("PRINTER", config.printer);
  line("VORNDIR", support::PathWithSlash(config.configured_dir));
  line("VORNADDS", YesNo(config.additions));
  line("SHOWSTATS", YesNo(config.statistics));
  return out;
}

bool PathSaysReader(std::string_view own_path) {
  // The whole path is searched, directories included: "/reader/setup" matches just as "/bin/read"
  // does.
  return support::StrUpper(own_path).find("READ") != std::string::npos;
}

bool ReaderConfigInUse() noexcept { return PathSaysReader(host::OwnPath()); }

ConfigReadResult ReadReaderConfig(ReaderConfig* config) noexcept {
  const std::string current = CurrentDir();
  // Set before the file is looked for, so both directories hold the current one even when kNoFile
  // is returned. They are "" when the host cannot give the current directory.
  config->configured_dir = current;
  config->extract_dir = current;

  if (!FileExists(config->config_path)) {
    // The reader's screen showed "..Searching for VORN .." on its last row
    // here; the installer draws nothing before its own screens.
    // The host's executable has no extension, so its name would pass for a
    // directory name: join with its directory, not with the path itself.
    config->config_path = support::JoinPath(support::PathDir(host::OwnPath()), kReaderConfigName);
  }
  if (!FileExists(config->config_path)) return ConfigReadResult::kNoFile;

  // These replace the values at load only once a file is known to exist, so the scheme goes from
  // kLightGray to kCyan. many_lines is not reset: it keeps its value unless the file turns it on.
  config->scheme = ui::SchemeId::kCyan;
  config->additions = true;
  config->statistics = false;
  config->text_extension = "PAS";
  config->printer = "LPT1";
  config->sort_order = SortOrder::kNumber;

  std::string text;
  if (!ReadWholeFile(config->config_path, &text)) {
    ApplyReaderConfig(*config);
    return ConfigReadResult::kUnreadable;
  }
  const ReaderConfigLines lines = ParseReaderConfig(text);
  if (lines.scheme) config->scheme = *lines.scheme;
  if (lines.many_lines) config->many_lines = true;
  if (lines.additions_off) config->additions = false;
  if (lines.statistics_on) config->statistics = true;
  if (lines.sort_order) config->sort_order = *lines.sort_order;
  if (lines.text_extension) config->text_extension = *lines.text_extension;
  if (lines.printer) config->printer = *lines.printer;
  // Only the last line of each directory key counts, so testing its value
  // once gives what testing every line in turn would.
  if (lines.configured_dir) {
    config->configured_dir = support::IsDirPath(*lines.configured_dir) ? *lines.configured_dir : current;
  }
  if (lines.extract_dir) {
    config->extract_dir = support::IsDirPath(*lines.extract_dir) ? *lines.extract_dir : current;
  }
  ApplyReaderConfig(*config);
  return ConfigReadResult::kRead;
}

ConfigWriteResult WriteReaderConfig(ReaderConfig* config, bool many_lines_active) noexcept {
  if (!FileExists(config->config_path)) {
    // Beside the reader program; found nowhere, in the root.
    config->config_path =
        support::JoinPath(support::LocateAnywhere(kReaderProgramName), kReaderConfigName);
  }
  const std::string text = FormatReaderConfig(*config, ui::ColourScheme()[0], many_lines_active);

  host::FileSystem& fs = host::Fs();
  host::Handle h = host::kNoHandle;
  if (fs.Create(config->config_path, &h) != host::kDosOk) return ConfigWriteResult::kNotCreated;
  const host::IoResult r = fs.Write(h, text.data(), static_cast<uint32_t>(text.size()));
  const host::DosError closed = fs.Close(h);
  // The handle is closed whatever the write gave. A write can fall short without an error code, as
  // DOS does on a full disk, so the byte count is compared too, and a failed close also counts as
  // a failed write.
  if (r.error != host::kDosOk || r.bytes != text.size() || closed != host::kDosOk) {
    return ConfigWriteResult::kWriteFailed;
  }
  return ConfigWriteResult::kWritten;
}

void ApplyReaderConfig(const ReaderConfig& config) noexcept {
  ui::ApplyScheme(ui::SchemeRowOf(config.scheme));
  if (config.many_lines && ui::DisplayType() >= ui::kDisplayEgaMono) {
    host::SetTallScreenWanted(true);
    host::ReinitVideo();
  }
}

void NormaliseReaderConfig(ReaderConfig* config, int printer_count) noexcept {
  config->text_extension = NormaliseTextExtension(config->text_extension);
  // ui::PrinterPort() counts from 0 while NormalisePrinter and ui::SelectPrinter count from 1,
  // hence the + 1 here and the - 1 below: choosing LPT2 stores 1 and selects 2.
  const PrinterChoice choice = NormalisePrinter(config->printer, ui::PrinterPort() + 1, printer_count);
  if (choice.select_port != 0) {
    ui::PrinterPort() = static_cast<uint8_t>(choice.select_port - 1);
    ui::SelectPrinter(static_cast<uint8_t>(choice.select_port));
  }
  config->printer = choice.name;
}

std::string NormaliseTextExtension(std::string_view extension) {
  std::string out(extension);
  // The characters are removed wherever they stand, not just in front: "*.p.as" becomes "pas".
  support::StrRemoveSet(&out, support::MakeCharSet(".*"));
  return out;
}

// select_port is set only when the name itself picks port 2 or 3. With two printers, "LPT2" gives
// port 2 and select_port 2, while "LPT3" exceeds the count and gives "LPT1" with select_port 0.
// With printer_count 0, which InitEnvironment passes, the name is ignored: "LPT2" with port 1
// selected becomes "LPT1".
PrinterChoice NormalisePrinter(std::string_view name, int selected_port, int printer_count) {
  constexpr int kMaxPort = 3;
  PrinterChoice choice;
  int port = selected_port >= 1 && selected_port <= kMaxPort ? selected_port : 1;
  if (name.size() >= 4 && name.substr(0, 3) == "LPT" && name[3] >= '1' && name[3] <= '3' &&
      printer_count >= 2) {
    const int named = name[3] - '0';
    if (named > 1 && named <= printer_count) {
      port = named;
      choice.select_port = named;
    } else {
      port = 1;
    }
  }
  choice.name = "LPT" + std::to_string(port);
  return choice;
}

}  // namespace env
