// The open-file registry: files the program wants closed in an orderly way,
// by name on request, all of them at program end, and the least recently
// used ones when the number of open files has to come down. A close that
// fails is not dropped silently: it goes to the fatal-error report with the
// source "Closefile - " + the file's name and the standard action text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace fault {

constexpr uint8_t kDefaultOpenFileLimit = 50;
constexpr size_t kRegisteredNameLimit = 80;
inline constexpr const char kCloseFileSource[] = "Closefile - ";

enum class RegisteredKind : uint8_t {
  Text = 0,    // a text file: its owner's pending output is written out first
  Record = 1,  // an untyped or typed file: its handle is closed
  None = 2,    // nothing to close
};

// A text file as its owner keeps it: the handle and output not yet written.
struct TextFile {
  host::Handle handle = host::kNoHandle;
  std::string pending_output;
};

// Start-up: empty registry, limit 50, the reserve node allocated.
void InitFileRegistry() noexcept;

// Sets the error context (source "Closefile - " + name, the standard action
// text, no retry) whether or not the name is registered; then closes and
// removes the first file registered under exactly this name (case counts,
// both compared by their first 80 characters). A failed close goes to the
// fatal-error report, which ends the program.
void CloseRegisteredFile(std::string_view name) noexcept;

// Closes every registered file, first registered last.
void CloseAllRegisteredFiles() noexcept;

// n = 0 does nothing. Otherwise the least recently used files are closed
// until at most n remain, and the limit becomes n.
void SetOpenFileLimit(uint8_t n) noexcept;

uint8_t OpenFileLimit() noexcept;
uint8_t RegisteredFileCount() noexcept;
// The name of the index-th registered file from the front (0-based); "" when
// there is none.
std::string RegisteredFileName(int index);

// No module of the program registers files; tests do, through this seam.
// Links a file after the head (it becomes the first), raising the count;
// when the count would pass the limit, the least recently used file is
// closed first. The stamp orders use: smaller is older. `owner` (Text) must
// outlive the registration. False when no node can be had.
bool RegisterFileForTest(std::string_view name, RegisteredKind kind, host::Handle handle,
                         TextFile* owner, uint64_t stamp) noexcept;

}  // namespace fault
