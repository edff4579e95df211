/*
 * Runs the string helpers through tables of input and expected result, then checks the strings
 * kept on the heap. Text is treated as single bytes in code page 437, so many rows use codes above
 * 0x7F, where a signed char would go wrong. Other rows pin down the edges: empty text, widths that
 * are too small or too large, and numbers that overflow. The heap test uses a small budget to
 * count the exact bytes taken and given back.
 */
#include "support/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/heap.h"

namespace support {
namespace {

// Takes ints because codes above 0x7F do not fit a signed char and would be refused as narrowing
// in a braced list.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

TEST(StringTrimAndAlign, Table) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  // The two trims are not mirror images. StrTrimLeft removes only blanks and leaves one when there
  // is nothing else, while StrTrimRight also removes control characters. Cutting keeps the left
  // end, even in StrAlignRight. In StrCenter, "ab" in 5 columns has three blanks to share, one on
  // the left and two on the right.
  const Case cases[] = {
      {"trim left of blanks keeps one", StrTrimLeft("   "), " "},
      {"trim left of empty", StrTrimLeft(""), ""},
      {"trim left only blanks", StrTrimLeft("\t x"), "\t x"},
      {"trim left", StrTrimLeft("  ab "), "ab "},
      {"trim right controls", StrTrimRight("ab \t\r\n\x01"), "ab"},
      {"trim right keeps cp437 high", StrTrimRight(Bytes({'a', 0xFF})), Bytes({'a', 0xFF})},
      {"trim of blanks", StrTrim("   "), ""},
      {"trim", StrTrim("  a b \t"), "a b"},
      {"cut", StrCut("abcdef", 3), "abc"},
      {"cut wider", StrCut("ab", 5), "ab"},
      {"align left pads", StrAlignLeft("ab", 4), "ab  "},
      {"align left cuts", StrAlignLeft("abc", 2), "ab"},
      {"align right pads", StrAlignRight("7", 3), "  7"},
      {"align right cuts", StrAlignRight("abcd", 2), "ab"},
      {"center odd blank right", StrCenter("ab", 5), " ab  "},
      {"center trims first", StrCenter("  ab  ", 4), " ab "},
      {"center cuts", StrCenter("abcdef", 3), "abc"},
      {"pad never cuts", StrPadWith("abc", '*', 2), "abc"},
      {"pad with", StrPadWith("ab", '*', 4), "ab**"},
      {"pad", StrPad("a", 3), "a  "},
      {"repeat", StrRepeat('x', 3), "xxx"},
      {"repeat clamps to 255", std::to_string(StrRepeat('x', 300).size()), "255"},
      {"align clamps to 255", std::to_string(StrAlignLeft("", 999).size()), "255"},
      {"remove char", StrRemoveChar("a.b.c", '.'), "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  EXPECT_TRUE(StrIsBlank(""));
  EXPECT_TRUE(StrIsBlank("   "));
  // A tab is not a blank here, although StrTrimRight removes it.
  EXPECT_FALSE(StrIsBlank(" \t "));
}

TEST(StringInPlace, ReplaceRemoveTokenZeroFill) {
  std::string s = "a-b-c";
  StrReplaceChar(&s, '-', '+');
  EXPECT_EQ(s, "a+b+c");

  s = ".pas*";
  StrRemoveSet(&s, MakeCharSet(".*"));
  EXPECT_EQ(s, "pas");
  // The set must be looked up by unsigned code: as signed chars these two would be -1 and -128.
  s = Bytes({0xFF, 'a', 0x80});
  StrRemoveSet(&s, MakeCharSet(Bytes({0xFF, 0x80})));
  EXPECT_EQ(s, "a");

  s = "key=val=x";
  // The token ends at the first separator, which is dropped, and the string keeps the rest, later
  // separators included.
  EXPECT_EQ(StrNextToken(&s, '='), "key");
  EXPECT_EQ(s, "val=x");
  // Without a separator the whole text is the token and the string ends up empty, so a loop over
  // tokens can stop there.
  s = "none";
  EXPECT_EQ(StrNextToken(&s, '='), "none");
  EXPECT_EQ(s, "");

  s = "1 2";
  // The blank inside becomes a zero and the missing width is filled with zeros on the right: "1 2"
  // turns into "102" and then "10200".
  StrZeroFill(&s, 5);
  EXPECT_EQ(s, "10200");

  struct PosCase {
    const char* sub;
    const char* s;
    int want;
  };
  // Positions count from 1, and 0 means not found. "ab" occurs in "abcab" at 1 and 4, and the last
  // one counts. An empty search text is never found.
  const PosCase positions[] = {
      {"ab", "abcab", 4}, {"x", "abc", 0}, {"", "abc", 0}, {"abc", "", 0}, {"abcd", "abc", 0}, {"c", "abc", 3},
  };
  for (const PosCase& c : positions) EXPECT_EQ(StrLastPos(c.sub, c.s), c.want) << c.sub << " in " << c.s;
}

TEST(NumberTexts, Table) {
  struct Case {
    std::string got;
    std::string want;
  };
  // In NumText and RealText the width is a minimum and cuts nothing. NumText puts its zeros in
  // front of the sign, so -5 in 4 columns is "00-5". HexText does cut: it keeps the lowest digits,
  // 0x1234 in 2 giving "34", and stops at 8 digits however many are asked for.
  const Case cases[] = {
      {NumText(7, 2, true), "07"},     {NumText(123, 2, true), "123"}, {NumText(5, 2, false), "5"},
      {NumText(2026, 4, false), "2026"}, {NumText(-5, 4, true), "00-5"}, {NumText(7, 4, true), "0007"},
      {NumText(1234, 4, true), "1234"}, {NumText(0, 0, true), "0"},     {NumText(99, 0, false), "99"},
      {IntText(-12), "-12"},           {IntText(0), "0"},
      {HexText(0x28E1, 4), "28E1"},    {HexText(10, 2), "0A"},         {HexText(0x1234, 2), "34"},
      {HexText(0xABCD, 12), "0000ABCD"}, {HexText(0xDEADBEEF, 8), "DEADBEEF"}, {HexText(5, 0), ""},
      {RealText(3.14159, 8, 2), "    3.14"}, {RealText(-2.5, 0, 1), "-2.5"}, {RealText(1.0, 2, 3), "1.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextToNumber, Table) {
  struct Case {
    const char* text;
    bool ok;
    int16_t n;
    uint8_t b;
  };
  // Text is read as a 32-bit number and then cut to the size of the output, without an error.
  // 70000 - 65536 is 4464, and the low byte of that is 112. Past 2147483647 the text is refused.
  // Leading blanks are allowed, but not a leading tab or a trailing blank.
  const Case cases[] = {
      {"42", true, 42, 42},           {" 42", true, 42, 42},
      {"+7", true, 7, 7},             {"-1", true, -1, 255},
      {"300", true, 300, 44},         {"$ff", true, 255, 255},
      {"$1F", true, 31, 31},          {"-$10", true, -16, 240},
      {"70000", true, 4464, 112},     {"2147483647", true, -1, 255},
      {"-2147483648", true, 0, 0},    {"2147483648", false, 0, 0},
      {"12x", false, 0, 0},           {"", false, 0, 0},
      {"   ", false, 0, 0},           {"-", false, 0, 0},
      {"$", false, 0, 0},             {"42 ", false, 0, 0},
      {"\t42", false, 0, 0},          {"$FG", false, 0, 0},
      {"99999999999999999999", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start at 99, so the zeros expected after a failure must have been written by
    // the call.
    int16_t n = 99;
    uint8_t b = 99;
    EXPECT_EQ(TextToInt(c.text, &n), c.ok) << c.text;
    EXPECT_EQ(n, c.n) << c.text;
    EXPECT_EQ(TextToByte(c.text, &b), c.ok) << c.text;
    EXPECT_EQ(b, c.b) << c.text;
  }
}

TEST(CaseMaps, NationalAndFixedFamilies) {
  InitStrings();
  struct Case {
    int code;
    int national_upper;
    int fixed_upper;
    int lower;
  };
  // The families differ on purpose: the national default takes e acute to a
  // plain "E", the fixed one to its accented capital; only the fixed one
  // maps the ordinal indicators 0xA6 and 0xA7.
  const Case cases[] = {
      {'a', 'A', 'A', 'a'},    {'z', 'Z', 'Z', 'z'},    {'A', 'A', 'A', 'a'},    {'Z', 'Z', 'Z', 'z'},
      {'1', '1', '1', '1'},    {0x81, 0x9A, 0x9A, 0x81}, {0x82, 0x45, 0x90, 0x82}, {0x84, 0x8E, 0x8E, 0x84},
      {0x87, 0x80, 0x80, 0x87}, {0x80, 0x80, 0x80, 0x87}, {0x8E, 0x8E, 0x8E, 0x84}, {0x90, 0x90, 0x90, 0x82},
      {0x9A, 0x9A, 0x9A, 0x81}, {0xA4, 0xA5, 0xA5, 0xA4}, {0xA5, 0xA5, 0xA5, 0xA4}, {0xA6, 0xA6, 0x41, 0xA6},
      {0xA7, 0xA7, 0x4F, 0xA7}, {0xA8, 0xA8, 0xA8, 0xA8}, {0xE1, 0xE1, 0xE1, 0xE1}, {0x98, 0x59, 0x59, 0x98},
  };
  for (const Case& c : cases) {
    const char ch = static_cast<char>(c.code);
    // The cast keeps codes above 0x7F positive. With a signed char, 0x82 would compare as -126.
    EXPECT_EQ(static_cast<uint8_t>(CharUpper(ch)), c.national_upper) << std::hex << c.code;
    EXPECT_EQ(static_cast<uint8_t>(CharUpperFixed(ch)), c.fixed_upper) << std::hex << c.code;
    EXPECT_EQ(static_cast<uint8_t>(CharLower(ch)), c.lower) << std::hex << c.code;
  }
  EXPECT_EQ(StrUpper(Bytes({'c', 'a', 'f', 0x82})), "CAFE");
  EXPECT_EQ(StrUpperFixed(Bytes({'c', 'a', 'f', 0x82})), Bytes({'C', 'A', 'F', 0x90}));
}

TEST(ParseConfigLine, Table) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  };
  // The key is put in capitals and the value keeps its case. The first "=" splits the line, and
  // blanks around it stay. A part in braces or square brackets is cut out before the split, so an
  // opening mark that is never closed takes the "=" with it: "open{ never closed=1" leaves only
  // the key OPEN.
  const Case cases[] = {
      {"TextExt=pas ; comment", "TEXTEXT", "pas"},
      {"KEY = VAL", "KEY ", " VAL"},
      {"[Reader]", "", ""},
      {"; only a comment", "", ""},
      {"", "", ""},
      {"   ", "", ""},
      {"a=b=c", "A", "b=c"},
      {"NoEquals", "NOEQUALS", ""},
      {"x{cut}y=1", "XY", "1"},
      {"x[cut]=1", "X", "1"},
      {"open{ never closed=1", "OPEN", ""},
      // A closing mark with nothing opened before it stays as "}".
      {"a]b=c}d", "A}B", "c}d"},
      {"}{x}=v", "}", "v"},
      {"k=v [note] ; more", "K", "v"},
  };
  for (const Case& c : cases) {
    const ConfigLine parsed = ParseConfigLine(c.line);
    EXPECT_EQ(parsed.key, c.key) << c.line;
    EXPECT_EQ(parsed.value, c.value) << c.line;
  }
}

TEST(StrCompareNoCase, Table) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // The result is 0 for less, 1 for equal and 2 for greater. Letters fold to capitals, which
  // decides the signs between the two cases: "[" is 0x5B and comes after "A" at 0x41, but would
  // come before "a" at 0x61.
  const Case cases[] = {
      {"abc", "ABD", 0}, {"ABC", "abc", 1}, {"abcd", "ABC", 2}, {"", "", 1}, {"", "a", 0},
      {"a", "", 2},      {"[", "a", 2},     {"_", "A", 2},     {"Z", "a", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(StrCompareNoCase(c.a, c.b), c.want) << c.a << " vs " << c.b;
  // Only a..z fold: accented letters compare by their codes.
  EXPECT_EQ(StrCompareNoCase(Bytes({0x82}), Bytes({0x90})), 0);
}

TEST(BufferSearch, Table) {
  struct Case {
    std::string buf;
    size_t len;
    std::string pat;
    size_t want;
  };
  // Only the given length is searched, so "abd" in the first 5 bytes of "abcabd" is not found.
  // Zero bytes are ordinary data. Offsets count from 0, which is why not found needs a value of
  // its own. An empty pattern is never found.
  const Case cases[] = {
      {"abc", 3, "abc", 0},
      {"abc", 2, "abc", kSearchNotFound},
      {"abc", 3, "", kSearchNotFound},
      {"aabab", 5, "ab", 1},
      {"xxabaxab", 8, "aba", 2},
      {"abcabd", 6, "abd", 3},
      {"abcabd", 5, "abd", kSearchNotFound},
      {std::string("a\0b\0c", 5), 5, std::string("\0c", 2), 3},
      {"aaaa", 4, "b", kSearchNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BufferSearch(c.buf.data(), c.len, c.pat.data(), c.pat.size()), c.want) << c.buf << "/" << c.pat;
  }
}

TEST(HeapStr, CopyAndBudget) {
  uint8_t* p = HeapStrNew("hello");
  ASSERT_NE(p, nullptr);
  // The first byte holds the length and the text follows without an end mark, so "hello" takes 6
  // bytes.
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(HeapStrText(p), "hello");
  HeapStrFree(p);
  HeapStrFree(nullptr);
  EXPECT_EQ(HeapStrText(nullptr), "");
  {
    host::ScopedHeapBudget budget(5);
    EXPECT_EQ(HeapStrNew("hello"), nullptr);  // needs 6 bytes
    // "hell" needs 4 + 1 bytes, which uses up the budget of 5 exactly.
    uint8_t* q = HeapStrNew("hell");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(host::TotalFree(), 0u);
    HeapStrFree(q);
    // HeapStrFree is given no size, yet all 5 bytes must come back.
    EXPECT_EQ(host::TotalFree(), 5u);
  }
}

}  // namespace
}  // namespace support
