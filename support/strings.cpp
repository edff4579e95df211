// String utilities on code-page-437 strings.
#include "support/strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/heap.h"

namespace support {
namespace {

constexpr uint8_t kTableFirst = 0x80;
constexpr uint8_t kTableLast = 0xA5;
constexpr size_t kTableSize = kTableLast - kTableFirst + 1;  // 38 codes
constexpr uint8_t kFixedUpperFirst = 0x81;
constexpr uint8_t kFixedUpperLast = 0xA7;
constexpr char kBlank = ' ';

struct CodePair {
  uint8_t from;
  uint8_t to;
};

// Accented small letters that have a capital in code page 437 map to it; the
// others map to the plain capital letter.
constexpr CodePair kDefaultUpperPairs[] = {
    {0x81, 0x9A}, {0x82, 0x45}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41},
    {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45},
    {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F},
    {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59},
    {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5},
};

constexpr CodePair kFixedLowerPairs[] = {
    {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
    {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
};

// The fixed family differs from the national default in three codes: 0x82
// (e acute) keeps its accented capital, and 0xA6/0xA7 (the ordinal
// indicators) become plain letters.
constexpr CodePair kFixedUpperChanges[] = {{0x82, 0x90}, {0xA6, 0x41}, {0xA7, 0x4F}};

using CodeMap = std::array<uint8_t, 256>;

// Starting from a map of every code to itself means that codes absent from a pair list pass
// through Apply unchanged.
constexpr CodeMap Identity() {
  CodeMap map{};
  for (size_t c = 0; c < map.size(); ++c) map[c] = static_cast<uint8_t>(c);
  return map;
}

template <size_t N>
constexpr CodeMap Apply(CodeMap map, const CodePair (&pairs)[N]) {
  for (const CodePair& p : pairs) map[p.from] = p.to;
  return map;
}

constexpr CodeMap kDefaultUpperMap = Apply(Identity(), kDefaultUpperPairs);
constexpr CodeMap kFixedLowerMap = Apply(Identity(), kFixedLowerPairs);
// Built on top of the default map, so the changes win: 0x82 first maps to 0x45 and is then
// overwritten with 0x90.
constexpr CodeMap kFixedUpperMap = Apply(kDefaultUpperMap, kFixedUpperChanges);

using NationalTable = std::array<uint8_t, kTableSize>;

// Entry 0 belongs to code 0x80, so readers of the table must subtract kTableFirst from the code
// first.
constexpr NationalTable DefaultNationalTable() {
  NationalTable table{};
  for (size_t i = 0; i < kTableSize; ++i) table[i] = kDefaultUpperMap[kTableFirst + i];
  return table;
}

// The national upper-case table for codes 0x80..0xA5; start-up state.
NationalTable national_upper = DefaultNationalTable();

// Plain char may be signed, which would turn codes from 0x80 up into negative numbers; every table
// index and range test on such codes goes through this cast.
uint8_t Byte(char c) noexcept { return static_cast<uint8_t>(c); }
char Char(uint8_t b) noexcept { return static_cast<char>(b); }

// Brings a caller's width into 0..kMaxStringLength. A negative width counts as 0, which keeps the
// unsigned subtractions in the padding functions from starting with a huge value.
size_t Width(int w) noexcept {
  return static_cast<size_t>(std::clamp(w, 0, static_cast<int>(kMaxStringLength)));
}

std::string Cut255(std::string s) {
  if (s.size() > kMaxStringLength) s.resize(kMaxStringLength);
  return s;
}

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses the number syntax shared by TextToInt and TextToByte into a value
// of the signed 32-bit range.
bool ParseNumber(std::string_view s, int32_t* value) noexcept {
  // The order is fixed: blanks, one optional sign, an optional "$" for hexadecimal, then digits to
  // the very end. "  -$1F" gives 1 * 16 + 15 = 31, negated to -31; "$-1" and "12 " are refused. On
  // failure *value is left untouched.
  size_t i = 0;
  while (i < s.size() && s[i] == kBlank) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  // At least one digit is required, so "", "-" and "$" fail here.
  if (i == s.size()) return false;
  // Limit on the magnitude: 2^31 for a negative value, 2^31 - 1 otherwise.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const int digit = base == 16 ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    // Testing after each digit also keeps the 64-bit magnitude from overflowing, however long the
    // text is, since it never exceeds limit * 16 + 15.
    if (magnitude > limit) return false;
  }
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

void InitStrings() noexcept {
  // The host offers no country information, hence no case-map routine to
  // ask: the built-in default is the table.
  national_upper = DefaultNationalTable();
}

std::string StrRepeat(char c, int n) { return std::string(Width(n), c); }

// An empty text counts as blank.
bool StrIsBlank(std::string_view s) noexcept {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == kBlank; });
}

// A text made only of blanks shrinks to a single blank, not to nothing; only an empty text gives
// an empty result.
std::string StrTrimLeft(std::string_view s) {
  size_t first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return s.empty() ? std::string() : std::string(1, kBlank);
  return std::string(s.substr(first));
}

// Strips every code up to 32, control characters included, whereas StrTrimLeft takes blanks only.
std::string StrTrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && Byte(s[end - 1]) <= 32) --end;
  return std::string(s.substr(0, end));
}

// The right side goes first: an all-blank text is then already empty when StrTrimLeft sees it, so
// the result is "" and not one blank.
std::string StrTrim(std::string_view s) { return StrTrimLeft(StrTrimRight(s)); }

std::string StrCut(std::string_view s, int w) {
  return std::string(s.substr(0, std::min(s.size(), Width(w))));
}

// The result has exactly Width(w) characters: short text is padded on the right, long text loses
// its end.
std::string StrAlignLeft(std::string_view s, int w) {
  const size_t width = Width(w);
  if (s.size() < width) return std::string(s) + std::string(width - s.size(), kBlank);
  return StrCut(s, w);
}

// Text that is too long still keeps its beginning: "12345" in width 3 gives "123".
std::string StrAlignRight(std::string_view s, int w) {
  const size_t width = Width(w);
  if (s.size() > width) return StrCut(s, w);
  return std::string(width - s.size(), kBlank) + std::string(s);
}

std::string StrCenter(std::string_view s, int w) {
  const std::string t = StrTrim(s);
  const size_t width = Width(w);
  if (t.size() > width) return t.substr(0, width);
  const size_t room = width - t.size();
  // An odd blank goes to the right: "abc" in width 6 leaves room 3, one blank before and two
  // after.
  return std::string(room / 2, kBlank) + t + std::string(room - room / 2, kBlank);
}

// Unlike StrAlignLeft, this only lengthens; text wider than w comes back whole.
std::string StrPadWith(std::string_view s, char c, int w) {
  const size_t width = Width(w);
  if (s.size() < width) return std::string(s) + std::string(width - s.size(), c);
  return std::string(s);
}

std::string StrPad(std::string_view s, int w) { return StrPadWith(s, kBlank, w); }

std::string StrRemoveChar(std::string_view s, char c) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    if (ch != c) out.push_back(ch);
  }
  return out;
}

void StrReplaceChar(std::string* s, char from, char to) noexcept {
  std::replace(s->begin(), s->end(), from, to);
}

CharSet MakeCharSet(std::string_view chars) noexcept {
  CharSet set{};
  // One bit per code, eight codes to a byte: "A" (65) sets bit 1 of byte 8. StrRemoveSet reads the
  // bits by the same rule, so the two must change together.
  for (char c : chars) set[Byte(c) / 8] |= static_cast<uint8_t>(1u << (Byte(c) % 8));
  return set;
}

void StrRemoveSet(std::string* s, const CharSet& set) {
  s->erase(std::remove_if(s->begin(), s->end(),
                          [&set](char c) { return (set[Byte(c) / 8] >> (Byte(c) % 8)) & 1u; }),
           s->end());
}

// Positions count from 1, which leaves 0 free to mean "not found"; an empty sub is never found.
int StrLastPos(std::string_view sub, std::string_view s) noexcept {
  if (sub.empty() || s.empty() || sub.size() > s.size()) return 0;
  const size_t at = s.rfind(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Takes the text before the first c off the front of *s and drops that c: "a=b=c" gives "a" and
// leaves "b=c". Without a c the whole text is the token and *s ends up empty. An empty token can
// therefore mean a leading separator as well as an exhausted text.
std::string StrNextToken(std::string* s, char c) {
  const size_t at = s->find(c);
  if (at == std::string::npos) {
    std::string all = std::move(*s);
    s->clear();
    return all;
  }
  std::string token = s->substr(0, at);
  s->erase(0, at + 1);
  return token;
}

void StrZeroFill(std::string* s, int w) {
  *s = StrAlignLeft(*s, w);
  StrReplaceChar(s, kBlank, '0');
}

// Only the signed 32-bit range is checked; the low 16 bits are then taken as a signed number.
// "$FFFF" gives -1 and "40000" gives -25536, both with true. A failed parse sets *n to 0.
bool TextToInt(std::string_view s, int16_t* n) noexcept {
  int32_t value = 0;
  const bool ok = ParseNumber(s, &value);
  *n = ok ? static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))) : 0;
  return ok;
}

// Keeps the low 8 bits of the parsed value: "300" gives 44 and "-1" gives 255, both with true. A
// failed parse sets *b to 0.
bool TextToByte(std::string_view s, uint8_t* b) noexcept {
  int32_t value = 0;
  const bool ok = ParseNumber(s, &value);
  *b = ok ? static_cast<uint8_t>(static_cast<uint32_t>(value)) : 0;
  return ok;
}

std::string IntText(int64_t v) { return std::to_string(v); }

std::string NumText(int64_t v, int w, bool zero_fill) {
  const std::string digits = IntText(v);
  // A number wider than the field takes the room it needs.
  std::string t = StrAlignRight(digits, std::max(w, static_cast<int>(digits.size())));
  // Without zero_fill the alignment blanks are taken off again, so w has no effect on the result.
  if (!zero_fill) return StrTrimLeft(t);
  // With zero_fill the leading blanks become zeros: 7 in width 3 goes from "  7" to "007".
  const size_t width = std::min(Width(w), t.size());
  for (size_t i = 0; i < width; ++i) {
    if (t[i] == kBlank) t[i] = '0';
  }
  return t;
}

std::string HexText(uint32_t v, int n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr int kAllDigits = 8;
  char text[kAllDigits];
  // All eight digits are produced, lowest first from the right end, and the last n are returned.
  // For 0x1234, n = 2 gives "34" and n = 6 gives "001234".
  for (int i = kAllDigits - 1; i >= 0; --i) {
    text[i] = kDigits[v & 0xF];
    v >>= 4;
  }
  const int count = std::clamp(n, 0, kAllDigits);
  return std::string(text + kAllDigits - count, static_cast<size_t>(count));
}

std::string RealText(double x, int w, int d) {
  const int width = static_cast<int>(Width(w));
  // snprintf takes a negative precision as if none were given and prints six decimals; the clamp
  // turns a negative d into 0 decimals instead.
  const int decimals = static_cast<int>(Width(d));
  // The first call only measures. The buffer gets one byte more for the terminating zero, which
  // the resize after the second call removes.
  const int needed = std::snprintf(nullptr, 0, "%*.*f", width, decimals, x);
  if (needed <= 0) return std::string();
  std::string text(static_cast<size_t>(needed) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%*.*f", width, decimals, x);
  text.resize(static_cast<size_t>(needed));
  return Cut255(std::move(text));
}

// Reads the changeable national table, so results for 0x80..0xA5 follow its current contents;
// codes above 0xA5 stay as they are.
char CharUpper(char c) noexcept {
  const uint8_t b = Byte(c);
  if (b >= kTableFirst && b <= kTableLast) return Char(national_upper[b - kTableFirst]);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return c;
}

std::string StrUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = CharUpper(c);
  return out;
}

// Uses the fixed map whatever the national table holds, so it does not always undo CharUpper: 0x82
// goes up to "E" and comes back as "e". With CharUpperFixed the same code goes to 0x90 and returns
// to 0x82.
char CharLower(char c) noexcept {
  const uint8_t b = Byte(c);
  if (b >= kTableFirst && b <= kTableLast) return Char(kFixedLowerMap[b]);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  return c;
}

char CharUpperFixed(char c) noexcept {
  const uint8_t b = Byte(c);
  if (b >= kFixedUpperFirst && b <= kFixedUpperLast) return Char(kFixedUpperMap[b]);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return c;
}

std::string StrUpperFixed(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = CharUpperFixed(c);
  return out;
}

// Answers 0 for less, 1 for equal and 2 for greater, not a negative or positive number. Only a to
// z are folded, so accented letters compare by their raw codes. When the common part is equal the
// shorter text comes first: "abc" against "ABCD" gives 0.
int StrCompareNoCase(std::string_view a, std::string_view b) noexcept {
  const auto fold = [](char c) -> uint8_t {
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : Byte(c);
  };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const uint8_t x = fold(a[i]);
    const uint8_t y = fold(b[i]);
    if (x != y) return x < y ? 0 : 2;
  }
  if (a.size() == b.size()) return 1;
  return a.size() < b.size() ? 0 : 2;
}

ConfigLine ParseConfigLine(std::string_view line) {
  std::string s(line);
  for (char& c : s) {
    // Mapping all markers to one pair of braces lets a single loop remove both comments and
    // bracketed parts. A part opened by ";" thus ends at the next "]" or "}", or at the end of the
    // line if there is none.
    if (c == ';' || c == '[') c = '{';
    if (c == ']') c = '}';
  }
  // Each round removes at least the "{" it found, so the loop ends. A "}"
  // only closes a part that a "{" opened before it; one with no "{" in front
  // of it stays in the text.
  for (size_t open = s.find('{'); open != std::string::npos; open = s.find('{')) {
    const size_t close = s.find('}', open + 1);
    s.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
  }
  // Trimming acts on the whole line before the split at the first "=": "color=3 ; note" becomes
  // "color=3", then key "COLOR" and value "3". A line without "=" is all key, with an empty value.
  s = StrTrim(s);
  ConfigLine result;
  result.key = StrUpper(StrNextToken(&s, '='));
  result.value = std::move(s);
  return result;
}

// Stores a length byte followed by the characters, cut to kMaxStringLength and without a
// terminating zero. The caller owns the block and returns it through HeapStrFree; nullptr means
// there was no room.
uint8_t* HeapStrNew(std::string_view s) noexcept {
  const size_t length = std::min(s.size(), kMaxStringLength);
  if (host::LargestFreeBlock() < length + 1) return nullptr;
  auto* block = static_cast<uint8_t*>(host::HeapAllocate(length + 1));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<uint8_t>(length);
  // An empty view may carry a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) std::memcpy(block + 1, s.data(), length);
  return block;
}

std::string HeapStrText(const uint8_t* p) {
  if (p == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void HeapStrFree(uint8_t* p) noexcept {
  if (p == nullptr) return;
  // The block size is worked out again from the length byte, so that byte must still hold what
  // HeapStrNew wrote; shortening the text in place would release the wrong size.
  host::HeapRelease(p, static_cast<size_t>(p[0]) + 1);
}

size_t BufferSearch(const void* buf, size_t len, const void* pat, size_t pat_len) noexcept {
  // Besides refusing an empty pattern, this keeps the unsigned len - pat_len below from wrapping
  // round.
  if (pat_len == 0 || pat_len > len) return kSearchNotFound;
  const auto* hay = static_cast<const uint8_t*>(buf);
  const auto* needle = static_cast<const uint8_t*>(pat);
  const size_t last_start = len - pat_len;
  size_t at = 0;
  // Scan for the first byte; compare the rest only at those candidates.
  while (at <= last_start) {
    // The count covers the possible starts only, last_start included: with len 10 and pat_len 3
    // these are 0 to 7. A hit therefore leaves room for the whole pattern, and memcmp stays inside
    // the buffer.
    const void* hit = std::memchr(hay + at, needle[0], last_start - at + 1);
    if (hit == nullptr) return kSearchNotFound;
    at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - hay);
    if (std::memcmp(hay + at + 1, needle + 1, pat_len - 1) == 0) return at;
    // Moves on by a single byte, so a match that overlaps a failed candidate is still found.
    ++at;
  }
  return kSearchNotFound;
}

}  // namespace support
