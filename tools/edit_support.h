// Helpers shared by the commands that change archives (add, delete, pack):
// option texts to header fields, and failure lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/status_codes.h"

namespace tools {

// "vrn: NAME: TEXT (N)" with the status code's text.
std::string StatusLine(const std::string& name, archive::StatusCode status);

// Runs a command's body and answers its exit code. An exception (memory
// running out) becomes one "vrn: TEXT" line on err and exit code 1; the
// current archive is closed afterwards in every case.
int RunGuarded(const std::function<int()>& body, std::ostream& err) noexcept;

// DOS date and time words of "YYYY-MM-DD HH:MM:SS" (1980 to 2107, seconds
// kept to even values); nothing when the text has another shape.
struct DosStamp {
  uint16_t time = 0;
  uint16_t date = 0;
};
std::optional<DosStamp> ParseDosStamp(const std::string& text);

// The header fields an add may set; unset ones are left as the engine
// makes them.
struct HeaderFields {
  std::optional<std::string> title;        // code page 437
  std::optional<std::string> contributor;
  std::optional<std::string> keywords;
  std::optional<std::string> archiveName;
  std::optional<uint32_t> snippetId;
  bool snippetIdAuto = false;  // the identifier of the file's own bytes
  std::optional<DosStamp> stamp;
  std::optional<uint16_t> attribute;
};

// Converts a UTF-8 text to code page 437 and checks that it fits a field of
// `capacity` characters. False, with a reason in *error, when it does not.
bool FieldText(const std::string& utf8, size_t capacity, const char* what, std::string* out,
               std::string* error);

// Writes the set fields over *header; the identifier by the collection's
// convention over the bytes of source_path when snippetIdAuto is on.
// REQUIRES: the strings fit their fields.
void ApplyHeaderFields(const HeaderFields& fields, const std::string& source_path,
                       archive::EntryHeader* header) noexcept;

// The identifier of a file's bytes (SnippetIdOf), read through the host file
// layer; 0 when it cannot be read.
uint32_t SnippetIdOfFile(const std::string& path) noexcept;

// Adds the files (host path patterns, code page 437) to the archive through
// the engine's add, with whatever header-fill hook the caller installed, and
// writes the trailer with the number of entries: the archive is created when
// it does not exist. The trailer title is trailer_title when given, else the
// existing trailer's, else the category title of the archive's name, else
// "UNTITLED". The collection directory's lock is held throughout. Returns
// 0, or 1 with a failure line on err. *entries: the entries the archive holds.
int AddToArchive(const std::string& archive_name, const std::string& shown_name,
                 const std::vector<std::string>& files, const std::optional<std::string>& trailer_title,
                 std::ostream& err, uint32_t* entries);

}  // namespace tools
