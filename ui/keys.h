// Keys and prompts: one way to read a key and one way to look for a waiting
// key, the key prompt that ends every message box, the error beep and the
// dialog chirp, and the words boolean settings are written in.
//
// Keys come from the BIOS keyboard buffer as 16-bit words (scan code high,
// character low) and are reduced to one-byte key codes. Nothing is echoed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/keyboard.h"

namespace ui {

// A key's character, or 128 + scan code (mod 256) for an extended key.
using KeyCode = uint8_t;

constexpr KeyCode kKeyCtrlA = 1;
constexpr KeyCode kKeyCtrlD = 4;
constexpr KeyCode kKeyCtrlF = 6;
constexpr KeyCode kKeyCtrlG = 7;
constexpr KeyCode kKeyBackspace = 8;
constexpr KeyCode kKeyTab = 9;
constexpr KeyCode kKeyEnter = 13;
constexpr KeyCode kKeyCtrlR = 18;
constexpr KeyCode kKeyCtrlS = 19;
constexpr KeyCode kKeyCtrlY = 25;
constexpr KeyCode kKeyEsc = 27;
constexpr KeyCode kKeyF1 = 187;
constexpr KeyCode kKeyHome = 199;
constexpr KeyCode kKeyUp = 200;
constexpr KeyCode kKeyPgUp = 201;
constexpr KeyCode kKeyLeft = 203;
constexpr KeyCode kKeyRight = 205;
constexpr KeyCode kKeyEnd = 207;
constexpr KeyCode kKeyDown = 208;
constexpr KeyCode kKeyPgDn = 209;
constexpr KeyCode kKeyIns = 210;
constexpr KeyCode kKeyDel = 211;

// The key code of a BIOS key word: the character byte when it is not 0 or the
// scan code is 0, else 128 + scan code, modulo 256.
constexpr KeyCode KeyCodeOf(host::KeyWord word) noexcept {
  const uint8_t character = static_cast<uint8_t>(word & 0xFF);
  const uint8_t scan = static_cast<uint8_t>(word >> 8);
  if (character != 0 || scan == 0) return character;
  return static_cast<KeyCode>(128 + scan);
}

// The key reader every key read goes through; set at start-up to the
// standard reader, which waits for a key (giving up its time slice) and
// never returns without one.
using ReadKeyProc = KeyCode (*)() noexcept;
KeyCode StandardReadKey() noexcept;
ReadKeyProc& KeyReader() noexcept;

// Start-up: empties the keyboard buffer and sets the standard reader.
void InitKeyboard() noexcept;

// Reads one key through the key reader.
KeyCode GetKey() noexcept;

// True, and the key is taken out of the buffer, when the key at the head of
// the buffer has this code; false otherwise, with the buffer untouched. Only
// the head is examined: a different key typed first hides a later one.
bool TakeKeyIfWaiting(KeyCode code) noexcept;

// Whether the error beep sounds (on; nothing changes it).
bool& ErrorBeep() noexcept;

// The error beep, when ErrorBeep is on: 150 Hz for 100 ms, 400 Hz for 100 ms,
// silence; the terminal bell rings once with it.
void ErrorBeepSound() noexcept;

// The rising chirp of the input dialog: 1001 Hz to 1150 Hz one after another
// with no wait, then silence.
void DialogChirp() noexcept;

// Shows the text as a raised boxed button at (row, column) (moved left until
// text length + column + 2 <= 78), the unmarked text in `attribute` with the
// blink bit while blinking is on, the "~"-marked parts steady; waits for any
// key, shows the button pressed, and puts the screen and the cursor shape
// back. Answers the key. Without memory for the screen copy the
// out-of-memory notice appears, the prompt still runs and the button stays
// on the screen.
KeyCode MessagePrompt(int row, int column, uint8_t attribute, std::string_view text) noexcept;

// Boolean word kinds 0 to 7; the first word stands for an odd value.
constexpr int kBooleanWordKinds = 8;
struct BooleanWordPair {
  std::string_view odd;
  std::string_view even;
};
inline constexpr BooleanWordPair kBooleanWords[kBooleanWordKinds] = {
    {"ON", "OFF"},     {"YES", "NO"},    {"TRUE", "FALSE"},      {"UP", "DOWN"},
    {"START", "STOP"}, {"RETRY", "ABORT"}, {"CONTINUE", "STOP"}, {"~R~ight", "~L~eft"},
};

// *text := the word of `kind` for the lowest bit of value; kinds outside 0-7
// leave *text as it was.
void BooleanWord(std::string* text, int32_t value, int kind);

int32_t MinLong(int32_t a, int32_t b) noexcept;
int32_t MaxLong(int32_t a, int32_t b) noexcept;

}  // namespace ui
