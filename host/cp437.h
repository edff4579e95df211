// Code page 437, the system's character set, and its Unicode forms.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The Unicode code point of a code-page-437 byte: the glyph the text screen
// shows for it (control codes 1-31 and 127 as their pictures, 0 as a blank).
char32_t Cp437Glyph(uint8_t byte) noexcept;

// Code-page-437 bytes as UTF-8 text. Bytes below 32 and 127 stay as they are
// (they are control characters in names and texts, not pictures).
std::string Cp437ToUtf8(const std::string& text);

// UTF-8 text as code-page-437 bytes. False when a character has no
// code-page-437 form or the text is not valid UTF-8; *out then holds the
// characters converted so far.
bool Utf8ToCp437(const std::string& text, std::string* out);

// The code-page-437 byte of a Unicode code point, or -1 when it has none.
int CodePointToCp437(char32_t code_point) noexcept;

}  // namespace host
