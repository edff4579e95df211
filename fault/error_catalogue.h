// The error catalogue of the fatal-error report: what an error number means
// to the user and which window title it is shown under. It is separate from
// the archive engine's status texts; the same number can read differently in
// the two (2 is "File not found " here, with a trailing blank).
#pragma once

#include <cstdint>
#include <string>

namespace fault {

// Window categories. 1 to 5 are the error locus that extended error
// information reports; the others are the report's own.
constexpr uint8_t kCategoryNone = 0;
constexpr uint8_t kCategoryUnknownLocus = 1;
constexpr uint8_t kCategoryDisk = 2;
constexpr uint8_t kCategoryNetwork = 3;
constexpr uint8_t kCategorySerialDevice = 4;
constexpr uint8_t kCategoryMemory = 5;
constexpr uint8_t kCategoryNetworkProblem = 10;
constexpr uint8_t kCategoryProgramProblem = 15;
constexpr uint8_t kCategoryFilerProblem = 50;
constexpr uint8_t kCategoryUnrecoverable = 100;

// Number of rows of the catalogue (three of them cover a range of codes).
constexpr int kErrorCatalogueRows = 184;

// The description of an error number, exactly as stored (trailing blanks
// belong to the text). A number the catalogue does not hold gives
// "Unknown error #" followed by the number right-aligned in 3 columns and one
// blank: 37 gives "Unknown error # 37 ".
std::string ErrorText(uint16_t code);

// Sets *category for the numbers the default category table lists and leaves
// it unchanged for every other number.
void ErrorCategory(uint16_t code, uint8_t* category) noexcept;

// The window title of a category; any value without a title of its own
// (0, 100, ...) gives " Unrecoverable Error ".
const char* CategoryTitle(uint8_t category) noexcept;

}  // namespace fault
