// String utilities: trimming, filling and aligning to a width, number and
// hexadecimal texts, the two upper/lower-case families, configuration-line
// parsing, small conversions, heap copies of strings and a byte search.
//
// The system's string is a std::string of code-page-437 bytes. Its length
// limit of kMaxStringLength characters applies wherever an operation cuts or
// builds a text to a width: widths and counts are taken in 0..255 (values
// outside are clamped), and built texts are cut to 255 characters.
// Character positions are 1-based. Results are new strings; the operations
// that take a std::string* change their argument in place.
//
// Two case-mapping families live side by side and must not be merged:
// - the national family (CharUpper, StrUpper), whose table for codes
//   0x80..0xA5 is set up once at start-up (InitStrings);
// - the fixed family (StrUpperFixed), with a built-in table for codes
//   0x81..0xA7, which the archive engine's file-name patterns use.
// CharLower always uses the fixed lower-case table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

constexpr size_t kMaxStringLength = 255;

// A set of character codes: bit (c mod 8) of byte (c div 8) stands for c.
using CharSet = std::array<uint8_t, 32>;

// ---- Start-up -------------------------------------------------------------

// Fills the national upper-case table: first the built-in default, then, when
// the host supplies a country case-map routine, that routine's answer for each
// code 0x80..0xA5. The host has no country information, so the built-in
// default stays. Runs once, early in the program's start-up; safe to repeat.
// Until it has run, the built-in default is in use.
void InitStrings() noexcept;

// ---- Mechanical operations -------------------------------------------------

// n copies of c.
std::string StrRepeat(char c, int n);
// True when s is empty or every character is a blank (32). Tabs count as
// non-blank.
bool StrIsBlank(std::string_view s) noexcept;
// s without leading blanks (32 only); a string of blanks becomes one blank,
// the empty string stays empty.
std::string StrTrimLeft(std::string_view s);
// s without trailing characters of code 32 and below.
std::string StrTrimRight(std::string_view s);
// StrTrimLeft(StrTrimRight(s)); a string of blanks becomes empty.
std::string StrTrim(std::string_view s);
// The first min(length, w) characters.
std::string StrCut(std::string_view s, int w);
// Below w: s followed by blanks up to w; otherwise StrCut(s, w).
std::string StrAlignLeft(std::string_view s, int w);
// Above w: StrCut(s, w); otherwise blanks in front of s up to w.
std::string StrAlignRight(std::string_view s, int w);
// StrTrim(s) centred in w columns, an odd blank going to the right; cut to
// its first w characters when longer than w. ("ab", 5) gives " ab  ".
std::string StrCenter(std::string_view s, int w);
// Below w: s followed by c up to length w; otherwise s unchanged (never cut).
std::string StrPadWith(std::string_view s, char c, int w);
// StrPadWith(s, ' ', w).
std::string StrPad(std::string_view s, int w);
// s with every c removed.
std::string StrRemoveChar(std::string_view s, char c);
// In place: every `from` becomes `to`.
void StrReplaceChar(std::string* s, char from, char to) noexcept;
// The set holding every character of `chars`.
CharSet MakeCharSet(std::string_view chars) noexcept;
// In place: every character whose bit is set in `set` is removed.
void StrRemoveSet(std::string* s, const CharSet& set);
// 1-based position of the last occurrence of sub in s; 0 when sub or s is
// empty, sub is longer than s, or there is none.
int StrLastPos(std::string_view sub, std::string_view s) noexcept;
// Gives the text before the first c in *s and removes that text and the c
// from *s; without a c it gives all of *s and *s becomes empty.
std::string StrNextToken(std::string* s, char c);
// In place: StrAlignLeft(*s, w), then every blank becomes "0".
void StrZeroFill(std::string* s, int w);

// ---- Numbers ----------------------------------------------------------------

// Text to a number. Accepted: leading blanks, an optional "+" or "-", then
// decimal digits, or "$" and hexadecimal digits (either case); nothing may
// follow, and the value must lie in the signed 32-bit range. On success *n
// receives the value's low 16 bits and the result is true; on any other form
// *n := 0 and the result is false.
bool TextToInt(std::string_view s, int16_t* n) noexcept;
// As TextToInt, but *b receives the low 8 bits ("300" gives 44).
bool TextToByte(std::string_view s, uint8_t* b) noexcept;
// v in decimal, no blanks ("-12").
std::string IntText(int64_t v);
// v right-aligned with blanks in w columns (a longer number takes the room it
// needs). zero_fill: every blank among the first w characters becomes "0",
// the sign is not moved (-5 in 4 gives "00-5"); otherwise the leading blanks
// are removed again, so the result is the plain number.
std::string NumText(int64_t v, int w, bool zero_fill);
// v as 8 upper-case hexadecimal digits, most significant first; the result is
// the last n of them. n above 8 gives all 8; n of 0 or below gives "".
std::string HexText(uint32_t v, int n);
// x in fixed-point notation with d decimals, right-aligned in w columns
// (a longer text takes the room it needs), cut to 255 characters.
std::string RealText(double x, int w, int d);

// ---- Case maps ------------------------------------------------------------

// National family: 0x80..0xA5 through the national upper-case table, "a".."z"
// to capitals, every other code unchanged.
char CharUpper(char c) noexcept;
std::string StrUpper(std::string_view s);
// 0x80..0xA5 through the fixed lower-case table, "A".."Z" to small letters,
// every other code unchanged.
char CharLower(char c) noexcept;
// Fixed family: "a".."z" to capitals, 0x81..0xA7 through the fixed table,
// every other code unchanged. Used for the archive engine's name patterns.
char CharUpperFixed(char c) noexcept;
std::string StrUpperFixed(std::string_view s);

// Compares a and b character by character as unsigned codes after turning
// only "a".."z" into capitals; a prefix sorts first. 0 when a sorts before b,
// 1 when equal, 2 when after.
int StrCompareNoCase(std::string_view a, std::string_view b) noexcept;

// ---- Configuration lines ------------------------------------------------------

struct ConfigLine {
  std::string key;    // upper-cased, not trimmed again ("KEY " for "KEY = V")
  std::string value;  // the rest behind the first "=", not trimmed again
};

// Splits a settings line. ";" starts a comment that runs to the end of the
// line; a part in square or curly brackets is cut out; the rest is trimmed
// and split at the first "=". An empty line, a comment line or a section line
// ("[Reader]") gives an empty key. A closing bracket with no opening one in
// front of it is kept, as "}", like an ordinary character.
ConfigLine ParseConfigLine(std::string_view line);

// ---- Heap copies ----------------------------------------------------------------

// A heap block (host heap budget) of exactly length + 1 bytes: the length
// byte, then the characters of s (cut to 255). nullptr when the largest free
// block is smaller.
uint8_t* HeapStrNew(std::string_view s) noexcept;
// The text held by a block of HeapStrNew ("" for nullptr).
std::string HeapStrText(const uint8_t* p);
// Frees a block of HeapStrNew (its size taken from its length byte);
// nullptr does nothing.
void HeapStrFree(uint8_t* p) noexcept;

// ---- Byte search -------------------------------------------------------------

constexpr size_t kSearchNotFound = static_cast<size_t>(-1);

// 0-based offset of the first occurrence of the pat_len bytes of pat in the
// len bytes of buf; kSearchNotFound when pat_len is 0, pat_len exceeds len,
// or there is none.
size_t BufferSearch(const void* buf, size_t len, const void* pat, size_t pat_len) noexcept;

}  // namespace support
