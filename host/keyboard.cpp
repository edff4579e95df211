// The keyboard buffer, the terminal-input translator and the scripted
// keyboard.
#include "host/keyboard.h"

#include <array>
#include <string_view>

#include "host/cp437.h"
#include "host/screen.h"
#include "host/signals.h"

namespace host {
namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kDelByte = 0x7F;

constexpr KeyWord Key(uint8_t scan, uint8_t character) noexcept {
  return static_cast<KeyWord>((scan << 8) | character);
}

// US-keyboard scan codes of the printable ASCII characters: each row of keys
// with its unshifted and shifted characters and the scan code of its first key.
struct KeyRow {
  std::string_view characters;
  uint8_t first_scan;
};
constexpr KeyRow kKeyRows[] = {
    {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10}, {"QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E}, {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},
    {" ", 0x39},
};

constexpr std::array<uint8_t, 128> MakeScanTable() noexcept {
  std::array<uint8_t, 128> table{};
  for (const KeyRow& row : kKeyRows) {
    for (size_t i = 0; i < row.characters.size(); ++i) {
      table[static_cast<uint8_t>(row.characters[i])] = static_cast<uint8_t>(row.first_scan + i);
    }
  }
  return table;
}
constexpr std::array<uint8_t, 128> kScanOfAscii = MakeScanTable();

// Key words of the control bytes 0-31 as a terminal sends them: Ctrl+letter
// is the character 1-26 with the letter's scan code; Tab, Enter, Backspace
// and Esc are their keys (Esc itself is handled before this table).
constexpr std::array<KeyWord, 32> MakeControlTable() noexcept {
  std::array<KeyWord, 32> table{};
  table[0] = Key(0x03, 0);  // Ctrl+@ (Ctrl+2)
  for (uint8_t c = 1; c <= 26; ++c) table[c] = Key(kScanOfAscii['a' + c - 1], c);
  table[0x08] = kKeyBackspace;
  table[0x09] = kKeyTab;
  table[0x0D] = kKeyEnter;
  table[0x1B] = kKeyEsc;
  table[0x1C] = Key(0x2B, 0x1C);  // Ctrl+backslash
  table[0x1D] = Key(0x1B, 0x1D);  // Ctrl+]
  table[0x1E] = Key(0x07, 0x1E);  // Ctrl+^
  table[0x1F] = Key(0x0C, 0x1F);  // Ctrl+_
  return table;
}
constexpr std::array<KeyWord, 32> kControlKeys = MakeControlTable();

// Alt+digit and Alt+- / Alt+= have scan codes of their own on the BIOS.
struct AltKey {
  uint8_t character;
  KeyWord word;
};
constexpr AltKey kAltSpecialKeys[] = {
    {'1', 0x7800}, {'2', 0x7900}, {'3', 0x7A00}, {'4', 0x7B00}, {'5', 0x7C00}, {'6', 0x7D00},
    {'7', 0x7E00}, {'8', 0x7F00}, {'9', 0x8000}, {'0', 0x8100}, {'-', 0x8200}, {'=', 0x8300},
};

// Escape sequences ending in a letter (CSI or SS3, modifiers ignored).
struct FinalKey {
  char final;
  KeyWord word;
};
constexpr FinalKey kCsiFinalKeys[] = {
    {'A', kKeyUp}, {'B', kKeyDown}, {'C', kKeyRight}, {'D', kKeyLeft}, {'H', kKeyHome},
    {'F', kKeyEnd}, {'E', 0x4C00}, {'P', kKeyF1},  {'Q', 0x3C00},   {'R', 0x3D00},
    {'S', 0x3E00},
};
constexpr FinalKey kSs3FinalKeys[] = {
    {'A', kKeyUp},  {'B', kKeyDown}, {'C', kKeyRight}, {'D', kKeyLeft}, {'H', kKeyHome},
    {'F', kKeyEnd}, {'P', kKeyF1},   {'Q', 0x3C00},    {'R', 0x3D00},   {'S', 0x3E00},
    {'M', kKeyEnter},
};
// The Linux console's F1-F5: ESC [ [ A .. E.
constexpr FinalKey kLinuxFunctionKeys[] = {
    {'A', kKeyF1}, {'B', 0x3C00}, {'C', 0x3D00}, {'D', 0x3E00}, {'E', 0x3F00},
};

// Escape sequences "ESC [ n ~" by their number n.
struct TildeKey {
  int number;
  KeyWord word;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kKeyHome},  {2, kKeyIns},   {3, kKeyDel},   {4, kKeyEnd},   {5, kKeyPgUp},  {6, kKeyPgDn},
    {7, kKeyHome},  {8, kKeyEnd},   {11, kKeyF1},   {12, 0x3C00},   {13, 0x3D00},   {14, 0x3E00},
    {15, 0x3F00},   {17, 0x4000},   {18, 0x4100},   {19, 0x4200},   {20, 0x4300},   {21, kKeyF10},
    {23, kKeyF11},  {24, kKeyF12},
};

template <typename Table>
KeyWord LookUpFinal(const Table& table, char final) noexcept {
  for (const FinalKey& entry : table) {
    if (entry.final == final) return entry.word;
  }
  return 0;
}

KeyWord LookUpTilde(int number) noexcept {
  for (const TildeKey& entry : kTildeKeys) {
    if (entry.number == number) return entry.word;
  }
  return 0;
}

KeyWord AltKeyOf(uint8_t byte) noexcept {
  for (const AltKey& entry : kAltSpecialKeys) {
    if (entry.character == byte) return entry.word;
  }
  if (byte < 128 && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))) {
    return Key(kScanOfAscii[byte], 0);
  }
  return 0;
}

bool IsCsiParameter(uint8_t byte) noexcept { return byte >= 0x20 && byte <= 0x3F; }
bool IsCsiFinal(uint8_t byte) noexcept { return byte >= 0x40 && byte <= 0x7E; }

// The keyboard buffer.
KeyWord g_buffer[kKeyBufferCapacity];
size_t g_head = 0;
size_t g_count = 0;

class NoKeys : public KeySource {
 public:
  bool NextKey(bool wait, KeyWord* word) noexcept override {
    if (!wait) return false;
    *word = kKeyEsc;
    return true;
  }
};
NoKeys g_no_keys;
KeySource* g_source = &g_no_keys;

void Enqueue(KeyWord word) noexcept {
  if (g_count == kKeyBufferCapacity) return;
  g_buffer[(g_head + g_count) % kKeyBufferCapacity] = word;
  ++g_count;
}

// Moves every key the source has ready into the buffer.
void Collect() noexcept {
  KeyWord word = 0;
  while (g_count < kKeyBufferCapacity && g_source->NextKey(false, &word)) Enqueue(word);
}

}  // namespace

KeyWord KeyWordOfCharacter(uint8_t character) noexcept {
  if (character < 0x20) return kControlKeys[character];
  if (character == kDelByte) return Key(0x0E, kDelByte);
  if (character < 128) return Key(kScanOfAscii[character], character);
  return Key(0, character);
}

void SetKeySource(KeySource* source) noexcept {
  g_source = source != nullptr ? source : &g_no_keys;
  g_head = 0;
  g_count = 0;
}

KeyWord ReadKeyWord() noexcept {
  ServicePendingStop();
  PresentScreen();
  if (g_count == 0) {
    KeyWord word = 0;
    // A source that cannot deliver any more (the terminal went away) backs
    // the program out as if Esc had been pressed.
    return g_source->NextKey(true, &word) ? word : kKeyEsc;
  }
  const KeyWord word = g_buffer[g_head];
  g_head = (g_head + 1) % kKeyBufferCapacity;
  --g_count;
  return word;
}

bool PeekKeyWord(KeyWord* word) noexcept {
  ServicePendingStop();
  PresentScreen();
  Collect();
  if (g_count == 0) return false;
  *word = g_buffer[g_head];
  return true;
}

void FlushKeyboard() noexcept {
  Collect();
  g_head = 0;
  g_count = 0;
}

bool ScriptedKeyboard::NextKey(bool wait, KeyWord* word) noexcept {
  if (next_ < count_) {
    *word = script_[next_++];
    return true;
  }
  if (!wait) return false;
  ++exhausted_reads_;
  *word = kKeyEsc;
  return true;
}

void ScriptedKeyboard::Push(KeyWord word) noexcept {
  if (count_ < kMaxScript) script_[count_++] = word;
}

void ScriptedKeyboard::PushText(const char* text) noexcept {
  for (; *text != '\0'; ++text) Push(KeyWordOfCharacter(static_cast<uint8_t>(*text)));
}

// --- KeyTranslator ---------------------------------------------------------

void KeyTranslator::Emit(KeyWord word) noexcept {
  if (word == 0 || output_count_ == kMaxOutput) return;
  output_[(output_head_ + output_count_) % kMaxOutput] = word;
  ++output_count_;
}

bool KeyTranslator::Take(KeyWord* word) noexcept {
  if (output_count_ == 0) return false;
  *word = output_[output_head_];
  output_head_ = (output_head_ + 1) % kMaxOutput;
  --output_count_;
  return true;
}

int KeyTranslator::MsUntilTimeout(uint64_t now_ms) const noexcept {
  if (state_ != State::Esc && state_ != State::Csi && state_ != State::Ss3 && state_ != State::LinuxFunction) {
    return -1;
  }
  const uint64_t due = esc_ms_ + kLoneEscMs;
  return now_ms >= due ? 0 : static_cast<int>(due - now_ms);
}

void KeyTranslator::Tick(uint64_t now_ms) noexcept {
  if (MsUntilTimeout(now_ms) != 0) return;
  // Nothing followed in time: what was typed was Esc alone, or Alt with the
  // character that would have opened a sequence.
  switch (state_) {
    case State::Esc: Emit(kKeyEsc); break;
    case State::Ss3: Emit(AltKeyOf('O')); break;
    case State::Csi:
      if (sequence_length_ == 0) Emit(Key(0x1A, 0));  // Alt+[
      break;
    default: break;
  }
  state_ = State::Ground;
  sequence_length_ = 0;
}

void KeyTranslator::FinishSequence() noexcept {
  const char final = sequence_[sequence_length_ - 1];
  if (final == '~') {
    // The key number is the first parameter; later ones are modifiers.
    int number = 0;
    for (size_t i = 0; i + 1 < sequence_length_ && sequence_[i] >= '0' && sequence_[i] <= '9'; ++i) {
      number = number * 10 + (sequence_[i] - '0');
    }
    Emit(LookUpTilde(number));
  } else {
    Emit(LookUpFinal(kCsiFinalKeys, final));
  }
  state_ = State::Ground;
  sequence_length_ = 0;
}

void KeyTranslator::FeedCharacter(uint8_t byte) noexcept {
  if (byte == kEscByte) {
    state_ = State::Esc;
  } else if (byte < 0x20) {
    Emit(kControlKeys[byte]);
  } else if (byte == kDelByte) {
    Emit(kKeyBackspace);
  } else if (byte < 0x80) {
    Emit(KeyWordOfCharacter(byte));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8_remaining_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    code_point_ = byte & (0x3F >> utf8_remaining_);
    state_ = State::Utf8;
  }
  // Any other byte cannot start a character and is dropped.
}

void KeyTranslator::Feed(uint8_t byte, uint64_t now_ms) noexcept {
  Tick(now_ms);
  switch (state_) {
    case State::Ground: FeedCharacter(byte); break;

    case State::Esc:
      if (byte == '[') {
        state_ = State::Csi;
        sequence_length_ = 0;
      } else if (byte == 'O') {
        state_ = State::Ss3;
      } else if (byte == kEscByte) {
        Emit(kKeyEsc);
      } else if (const KeyWord alt = AltKeyOf(byte); alt != 0) {
        Emit(alt);
        state_ = State::Ground;
      } else {
        Emit(kKeyEsc);
        state_ = State::Ground;
        FeedCharacter(byte);
      }
      break;

    case State::Csi:
      if (sequence_length_ == 0 && byte == '[') {
        state_ = State::LinuxFunction;
      } else if (IsCsiParameter(byte) && sequence_length_ + 1 < sizeof(sequence_)) {
        sequence_[sequence_length_++] = static_cast<char>(byte);
      } else if (IsCsiFinal(byte)) {
        sequence_[sequence_length_++] = static_cast<char>(byte);
        FinishSequence();
      } else if (!IsCsiParameter(byte)) {
        // Not a sequence after all: drop it and take the byte afresh.
        state_ = State::Ground;
        sequence_length_ = 0;
        FeedCharacter(byte);
      }
      // An over-long parameter run is skipped until its final byte.
      break;

    case State::Ss3:
      Emit(LookUpFinal(kSs3FinalKeys, static_cast<char>(byte)));
      state_ = State::Ground;
      break;

    case State::LinuxFunction:
      Emit(LookUpFinal(kLinuxFunctionKeys, static_cast<char>(byte)));
      state_ = State::Ground;
      break;

    case State::Utf8:
      if ((byte & 0xC0) != 0x80) {
        state_ = State::Ground;
        FeedCharacter(byte);
        break;
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--utf8_remaining_ == 0) {
        state_ = State::Ground;
        const int cp437 = CodePointToCp437(static_cast<char32_t>(code_point_));
        // Only characters above ASCII arrive here; one with no code-page-437
        // form is dropped.
        if (cp437 >= 0x80) Emit(KeyWordOfCharacter(static_cast<uint8_t>(cp437)));
      }
      break;
  }
  // The wait for the rest of an escape sequence runs from its latest byte.
  if (state_ == State::Esc || state_ == State::Csi || state_ == State::Ss3 || state_ == State::LinuxFunction) {
    esc_ms_ = now_ms;
  }
}

}  // namespace host
