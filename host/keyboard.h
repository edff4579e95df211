// The keyboard: the BIOS keyboard buffer as a queue of 16-bit key words (scan
// code in the high byte, character in the low byte), filled from a key source
// (the terminal, or a script in tests).
//
// Reading and peeking present the screen first (the program is about to
// wait), so what the user sees is current when a key is asked for. Both are
// wait points: a pending stop request is serviced first (host/signals.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

using KeyWord = uint16_t;

constexpr KeyWord kKeyEnter = 0x1C0D;
constexpr KeyWord kKeyEsc = 0x011B;
constexpr KeyWord kKeyBackspace = 0x0E08;
constexpr KeyWord kKeyTab = 0x0F09;
constexpr KeyWord kKeyUp = 0x4800;
constexpr KeyWord kKeyDown = 0x5000;
constexpr KeyWord kKeyLeft = 0x4B00;
constexpr KeyWord kKeyRight = 0x4D00;
constexpr KeyWord kKeyHome = 0x4700;
constexpr KeyWord kKeyEnd = 0x4F00;
constexpr KeyWord kKeyPgUp = 0x4900;
constexpr KeyWord kKeyPgDn = 0x5100;
constexpr KeyWord kKeyIns = 0x5200;
constexpr KeyWord kKeyDel = 0x5300;
constexpr KeyWord kKeyF1 = 0x3B00;   // F1..F10 are 3B00h..4400h
constexpr KeyWord kKeyF10 = 0x4400;
constexpr KeyWord kKeyF11 = 0x8500;
constexpr KeyWord kKeyF12 = 0x8600;

// Capacity of the keyboard buffer; while it is full, further keys wait in
// the source.
constexpr size_t kKeyBufferCapacity = 64;

// Where key words come from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Hands over the next key word into *word and answers true. With wait set
  // it may block until a key arrives (a source that can never deliver one
  // must still return; see ScriptedKeyboard); without it it answers false at
  // once when no key is ready.
  virtual bool NextKey(bool wait, KeyWord* word) noexcept = 0;
};

// Installs the key source (nullptr: a source that never has a key, and whose
// waiting read gives Esc). The caller keeps ownership. The buffer is emptied.
void SetKeySource(KeySource* source) noexcept;

// Takes the key word at the head of the buffer, waiting for one when it is
// empty. Presents the screen first.
KeyWord ReadKeyWord() noexcept;

// True and *word = the head key word, left in the buffer, when a key is
// waiting; false when none is. Presents the screen first. Never waits: a
// caller that needs a key must call ReadKeyWord, not loop on this.
bool PeekKeyWord(KeyWord* word) noexcept;

// Empties the buffer, also of keys the source has ready now.
void FlushKeyboard() noexcept;

// A key source that hands out scripted key words in order. Past the end of
// the script a waiting read gives Esc (so a test never hangs and a program
// waiting for a key backs out) and counts it in exhausted_reads(); a peek
// past the end finds no key.
class ScriptedKeyboard : public KeySource {
 public:
  bool NextKey(bool wait, KeyWord* word) noexcept override;
  void Push(KeyWord word) noexcept;
  // Pushes each character of a code-page-437 text as a key: Enter for CR,
  // otherwise the character with its US-keyboard scan code.
  void PushText(const char* text) noexcept;
  size_t remaining() const noexcept { return count_ - next_; }
  int exhausted_reads() const noexcept { return exhausted_reads_; }

 private:
  static constexpr size_t kMaxScript = 1024;
  KeyWord script_[kMaxScript] = {};
  size_t count_ = 0;
  size_t next_ = 0;
  int exhausted_reads_ = 0;
};

// The key word a printable code-page-437 character gets: the character with
// its US-keyboard scan code (0 when the key has none, as for characters
// above 127).
KeyWord KeyWordOfCharacter(uint8_t character) noexcept;

// Turns terminal input bytes (UTF-8, with xterm/vt escape sequences) into key
// words. A pure state machine: bytes and the time go in, key words come out;
// it touches no terminal and no clock.
//
// A lone Esc (one not followed by more input within kLoneEscMs) is a key; an
// Esc followed by a letter is Alt+letter; one followed by "[" or "O" starts an
// escape sequence. A sequence it does not know is dropped whole. A character
// with no code-page-437 form is dropped.
class KeyTranslator {
 public:
  static constexpr uint32_t kLoneEscMs = 25;
  static constexpr size_t kMaxOutput = 8;

  // Feeds one byte received at now_ms. Key words completed by it are
  // appended to the output.
  void Feed(uint8_t byte, uint64_t now_ms) noexcept;
  // Lets time pass: a pending Esc older than kLoneEscMs becomes the Esc key.
  void Tick(uint64_t now_ms) noexcept;
  // Milliseconds until Tick can change anything (-1: nothing pending).
  int MsUntilTimeout(uint64_t now_ms) const noexcept;
  // Takes the next completed key word.
  bool Take(KeyWord* word) noexcept;

 private:
  void Emit(KeyWord word) noexcept;
  void FinishSequence() noexcept;
  void FeedCharacter(uint8_t byte) noexcept;

  enum class State { Ground, Esc, Csi, Ss3, LinuxFunction, Utf8 };
  State state_ = State::Ground;
  uint64_t esc_ms_ = 0;
  char sequence_[16] = {};
  size_t sequence_length_ = 0;
  uint32_t code_point_ = 0;
  int utf8_remaining_ = 0;
  KeyWord output_[kMaxOutput] = {};
  size_t output_head_ = 0;
  size_t output_count_ = 0;
};

}  // namespace host
