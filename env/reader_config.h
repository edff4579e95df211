// The reader program's settings file READER.INI, which this module shares
// with the collection's reader: the ReaderConfig record, the parser of the
// file's text, and reading and writing the file.
//
// The file is code-page-437 text. Lines end in CR LF; lines ending in LF alone
// are read too, and a byte 26 ends the text (DOS editors append one). Each
// line is at most 255 characters; the rest of a longer line is dropped.
//
// The file is read at start-up and written back at exit only when the
// program's own path, upper-cased, contains "READ" (ReaderConfigInUse); an
// installer of another name runs with the built-in defaults and never touches
// the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/colours.h"

namespace env {

constexpr char kReaderConfigName[] = "READER.INI";
constexpr char kReaderProgramName[] = "READER.EXE";
constexpr int kTextExtensionLength = 8;
constexpr int kPrinterNameLength = 4;
constexpr int kMaxConfigLineLength = 255;

// The order in which the reader lists an archive's directory.
enum class SortOrder : uint8_t { kNumber = 0, kFrom = 1, kSubject = 2, kDate = 3 };

// The settings, with their values at load. The colour scheme itself lives in
// ui::ColourScheme(); `scheme` is the row the settings chose for it.
struct ReaderConfig {
  std::string config_path = kReaderConfigName;  // where the file is read and written
  ui::SchemeId scheme = ui::SchemeId::kLightGray;
  SortOrder sort_order = SortOrder::kNumber;
  bool additions = true;     // "VORNADDS": kept and written back only
  bool statistics = false;   // "SHOWSTATS": kept and written back only
  bool many_lines = false;   // "43/50": 43 or 50 screen rows wanted
  std::string text_extension = "PAS";
  std::string printer = "LPT1";
  std::string configured_dir;  // the reader's collection directory
  std::string extract_dir;     // where the reader writes extracted text
};

// The run's one ReaderConfig (static storage for the whole run).
ReaderConfig& TheReaderConfig() noexcept;

// What the lines of one settings text set. Each field is set only when a line
// gives it; of several lines for one field the last wins.
struct ReaderConfigLines {
  std::optional<ui::SchemeId> scheme;         // "COLOR" naming a known scheme
  bool many_lines = false;                    // "43/50=YES" or "TRUE"
  bool additions_off = false;                 // "VORNADDS=NO" or "FALSE"
  bool statistics_on = false;                 // "SHOWSTATS=YES" or "TRUE"
  std::optional<SortOrder> sort_order;        // "SORT" with first letter N, F, S, D
  std::optional<std::string> text_extension;  // "TEXTEXT", non-empty, cut to 8
  std::optional<std::string> printer;         // "PRINTER", non-empty, cut to 4
  std::optional<std::string> configured_dir;  // "VORNDIR", as written (upper case)
  std::optional<std::string> extract_dir;     // "EXTRACTDIR", as written (upper case)
};

// Parses a settings text. Comments and sections are removed and each line is
// split at its first "=" (support::ParseConfigLine); key and value are both
// upper-cased and not trimmed after the split, so "COLOR =BLUE" names no key.
// Unknown keys and values are ignored. No file access.
ReaderConfigLines ParseReaderConfig(std::string_view text);

// The file's text for config: nine lines, each ended by CR LF. scheme_slot0
// is slot 0 of the scheme in use, which names the scheme written after
// "COLOR=" (no value for the monochrome row, which no name matches; it reads
// back as no colour given). many_lines_active says whether the screen runs
// with the 8-by-8 font (43 or 50 rows).
std::string FormatReaderConfig(const ReaderConfig& config, uint8_t scheme_slot0,
                               bool many_lines_active);

// True when own_path, upper-cased, contains "READ".
bool PathSaysReader(std::string_view own_path);
// PathSaysReader of the running program's own path.
bool ReaderConfigInUse() noexcept;

enum class ConfigReadResult {
  kRead,        // the file was found and read
  kNoFile,      // no file, here or in the program's own directory
  kUnreadable,  // the file exists but cannot be opened: the defaults stay
};

// Reads the settings file into *config:
// - configured_dir and extract_dir := the current directory;
// - when config_path names no file, config_path := READER.INI in the program's
//   own directory; when that is missing too, gives kNoFile and changes nothing
//   else (the caller then looks for the collection directory itself);
// - otherwise the defaults for a file that exists (CYAN scheme, additions on,
//   statistics off, "PAS", "LPT1", sort by number), then the file's lines; a
//   VORNDIR or EXTRACTDIR value that names no directory gives the current
//   directory. The chosen scheme is applied (ApplyReaderConfig) even when the
//   file cannot be opened.
ConfigReadResult ReadReaderConfig(ReaderConfig* config) noexcept;

enum class ConfigWriteResult { kWritten, kNotCreated, kWriteFailed };

// Writes config to its file anew (comments, other keys and lines of the old
// file are not kept). When config_path names no file, config_path := READER.INI
// beside READER.EXE as support::LocateAnywhere finds it (in the root when it
// is found nowhere). The colour name comes from the scheme in use
// (ui::ColourScheme()). Failures are not reported to the user.
ConfigWriteResult WriteReaderConfig(ReaderConfig* config, bool many_lines_active) noexcept;

// Applies the settings that live in the user interface, as reading the file
// does: the scheme row is copied into ui::ColourScheme() (ui::ApplyScheme,
// which gives the monochrome row on a monochrome display), and with
// many_lines set on an EGA or better the screen is switched to 43 or 50 rows
// (50 on the host, when the terminal has them).
void ApplyReaderConfig(const ReaderConfig& config) noexcept;

// The start-up's clean-up of the settings, on every run after the optional
// read: the text extension loses its "." and "*" (NormaliseTextExtension) and
// the printer name is normalised against ui::PrinterPort() (NormalisePrinter),
// selecting the port it names (ui::PrinterPort(), ui::SelectPrinter). printer_count is the
// number of printers the machine reports.
void NormaliseReaderConfig(ReaderConfig* config, int printer_count) noexcept;

// The text extension with every "." and "*" removed (".pas" gives "pas").
std::string NormaliseTextExtension(std::string_view extension);

// The printer that the settings name, and the port to select for it.
struct PrinterChoice {
  std::string name;     // "LPT1" to "LPT3"
  int select_port = 0;  // 2 or 3: the port to select; 0: keep the selected one
};

// Normalises a printer name. selected_port is the port selected now (1 to 3);
// printer_count the number of printers the machine reports. A name "LPTn"
// with n in 1..3 counts only when two or more printers are reported: then port
// n is chosen when it is above 1 and not above printer_count, else port 1.
// Any other name keeps the selected port. The name becomes "LPT" + the port.
PrinterChoice NormalisePrinter(std::string_view name, int selected_port, int printer_count);

}  // namespace env
