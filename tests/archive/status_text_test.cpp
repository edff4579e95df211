/*
 * Compares the text returned for a status code with fixed strings, once for codes that have a text
 * and once for codes that have none.
 */
#include "archive/status_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  uint16_t code;
  const char* text;
};

// Codes from 10000 up share the text of the code 10000 lower: 10000 reads as 0 and 19906 as 9906.
TEST(StatusText, TableCodesAndReducedCodes) {
  const Case kCases[] = {
      {0, "Ok"},
      {10000, "Ok"},
      {2, "File not found"},
      {18, "No more files"},
      {100, "Attempt to read beyond end of file"},
      {162, "General failure"},
      {9906, "No files in VORN file"},
      {19906, "No files in VORN file"},
      {9911, "file already exists"},
      {19960, "Unknown compression method"},
      {19962, "Bad CRC, file is probably corrupted"},
      {9966, "Not a ZIP file"},
  };
  for (const Case& c : kCases) EXPECT_EQ(archive::StatusText(c.code), c.text) << c.code;
}

// The reduction serves the lookup only: 19967 is shown whole, not as 9967. Shorter codes are
// padded with zeros, 163 to 0163.
TEST(StatusText, UnknownCodesShowTheWholeCodeWithAtLeastFourDigits) {
  const Case kCases[] = {
      {7, "Unknown error code 0007"},       {1, "Unknown error code 0001"},
      {9967, "Unknown error code 9967"},    {19967, "Unknown error code 19967"},
      {65535, "Unknown error code 65535"},  {163, "Unknown error code 0163"},
      {9901, "Unknown error code 9901"},
  };
  for (const Case& c : kCases) EXPECT_EQ(archive::StatusText(c.code), c.text) << c.code;
}

}  // namespace
