/*
 * Checks three lookups that build on one another: an error code gives a text, the code also gives
 * a category, and the category gives a window title. A code without a text gets a numbered one
 * instead. A code outside the category table leaves the caller's variable untouched, so the value
 * set before the call decides the title. The lookups are compared with fixed tables, byte for
 * byte.
 */
#include "fault/error_catalogue.h"

#include <gtest/gtest.h>

namespace {

using fault::ErrorText;

// Spelling, trailing blanks and the bytes AE and AF are part of the expected value, so tidying a
// stored text breaks the test. Codes 10001, 10005 and 10009 probe both ends and the middle of a
// range that shares one text, and 10010 just behind it has its own.
TEST(ErrorText, StoredTextsKeepTheirTrailingBlanks) {
  const struct {
    uint16_t code;
    const char* text;
  } kCases[] = {
      {1, "Invalid DOS Function Number"},
      {2, "File not found "},
      {15, "Invalid drive number "},
      {36, "Sharing Buffer Exceeded"},
      {72, "Print or Disk File Paused"},
      {98, "Disk Full"},
      {106, "Invalid numeric format"},
      {150, "Disk is write_protected"},
      {163, "Sharing Confilct"},
      {200, "Division by zero "},
      {201, "Range check error "},
      {207, "Invalid floating point operation "},
      {1008, "EMS Memory Swap Error "},
      {9908, "Invalid access code"},
      {10000, "Page buffer is smaller than \xAEMaxHeight\xAF"},
      {10001, "Serious I/O error occurred while in save mode"},
      {10005, "Serious I/O error occurred while in save mode"},
      {10009, "Serious I/O error occurred while in save mode"},
      {10010, "File defect, that can be corrected by rebuild"},
      {10322, "Close of fileblock not possible because of a not removeable lock"},
      {10323, "Close of fileblock not possible because of a not removeable lock"},
      {10340, "Fileblock unlock attempt failed"},
      {10342, "Fileblock unlock attempt failed"},
      {10465, ".SAV File already Exists !!"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
}

// The number is right-aligned in three columns and followed by a blank: 0 gets two blanks in
// front, 37 one, and 1234 none. Codes 10011 and 10343 are the first unknown ones after known
// neighbours.
TEST(ErrorText, UnknownCodesAreNumberedInAtLeastThreeColumns) {
  const struct {
    uint16_t code;
    const char* text;
  } kCases[] = {
      {0, "Unknown error #  0 "},     {37, "Unknown error # 37 "},
      {81, "Unknown error # 81 "},    {99, "Unknown error # 99 "},
      {164, "Unknown error #164 "},   {208, "Unknown error #208 "},
      {1234, "Unknown error #1234 "}, {9907, "Unknown error #9907 "},
      {10011, "Unknown error #10011 "}, {10343, "Unknown error #10343 "},
      {65535, "Unknown error #65535 "},
  };
  for (const auto& c : kCases) EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
}

TEST(ErrorText, KnownCodesCountMatchesTheCatalogue) {
  // 181 single codes plus the ranges 10001-10009, 10322-10323, 10340-10342.
  int known = 0;
  // The counter is an int because a 16-bit one would wrap from 65535 to 0 and the loop would not
  // end.
  for (int code = 0; code <= 0xFFFF; ++code) {
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the phrase.
    if (ErrorText(static_cast<uint16_t>(code)).rfind("Unknown error #", 0) != 0) ++known;
  }
  // Each of the three ranges takes one row but covers several codes, so its row is taken off and
  // its codes are added: 184 rows - 3 + 9 + 2 + 3 = 195.
  EXPECT_EQ(known, fault::kErrorCatalogueRows - 3 + 9 + 2 + 3);
}

TEST(ErrorCategory, DefaultTableAndTitles) {
  const struct {
    uint16_t code;
    const char* title;
  } kCases[] = {
      {94, " Memory Error "},          {201, " Memory Error "},
      {207, " Memory Error "},         {1008, " Memory Error "},
      {98, " Disk Error "},            {103, " Disk Error "},
      {161, " Disk Error "},           {106, " Unrecoverable Error "},
      {200, " Unrecoverable Error "},  {159, " Serial Device Error "},
      {399, " Serial Device Error "},  {163, " Network Problem "},
      {1009, " Program Problem "},     {2000, " Program Problem "},
      {9907, " Filer Problem "},       {10999, " Filer Problem "},
      {2, " Unrecoverable Error "},    {11000, " Unrecoverable Error "},
  };
  for (const auto& c : kCases) {
    // Codes 2 and 11000 are not in the table and keep this starting value, which is why they end
    // up with the general title.
    uint8_t category = fault::kCategoryNone;
    fault::ErrorCategory(c.code, &category);
    EXPECT_STREQ(fault::CategoryTitle(category), c.title) << c.code;
  }
}

TEST(ErrorCategory, CodesOutsideTheTableLeaveTheCategoryAlone) {
  // The codes lie beside table entries, such as 97 and 99 around 98, or 11000 after 10999.
  // Starting from the network category shows that the value is really left alone and not reset to
  // kCategoryNone.
  for (uint16_t code : {2, 97, 99, 164, 208, 1007, 2001, 9899, 11000}) {
    uint8_t category = fault::kCategoryNetwork;
    fault::ErrorCategory(code, &category);
    EXPECT_EQ(category, fault::kCategoryNetwork) << code;
  }
}

// Value 3 has a different title from the network category that code 163 gets, and its two trailing
// blanks count. Values 0 and 6, on either side of 1 to 5, get the general title.
TEST(CategoryTitle, LocusValuesAndOwnCategories) {
  EXPECT_STREQ(fault::CategoryTitle(1), " Disk Error ");
  EXPECT_STREQ(fault::CategoryTitle(2), " Disk Error ");
  EXPECT_STREQ(fault::CategoryTitle(3), " Network Error  ");
  EXPECT_STREQ(fault::CategoryTitle(4), " Serial Device Error ");
  EXPECT_STREQ(fault::CategoryTitle(5), " Memory Error ");
  EXPECT_STREQ(fault::CategoryTitle(0), " Unrecoverable Error ");
  EXPECT_STREQ(fault::CategoryTitle(6), " Unrecoverable Error ");
}

}  // namespace
