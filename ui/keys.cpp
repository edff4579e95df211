#include "ui/keys.h"

#include <algorithm>

#include "host/screen.h"
#include "host/sound.h"
#include "ui/colours.h"
#include "ui/progress.h"
#include "ui/screen_writer.h"
#include "ui/sound.h"

namespace ui {

namespace {

constexpr uint16_t kBeepLowHz = 150;
constexpr uint16_t kBeepHighHz = 400;
constexpr uint16_t kBeepStepMs = 100;
constexpr uint16_t kChirpFirstHz = 1001;
constexpr uint16_t kChirpLastHz = 1150;
constexpr int kPromptRightLimit = 78;
constexpr uint8_t kPromptShadowSide = 8;  // shadow to the right (a boxed button has none)

ReadKeyProc g_key_reader = &StandardReadKey;
bool g_error_beep = true;

}  // namespace

// The host's read waits for a key itself (and shows the screen first), so
// the reader has no idle loop of its own.
KeyCode StandardReadKey() noexcept { return KeyCodeOf(host::ReadKeyWord()); }

ReadKeyProc& KeyReader() noexcept { return g_key_reader; }

void InitKeyboard() noexcept {
  host::FlushKeyboard();
  g_key_reader = &StandardReadKey;
}

KeyCode GetKey() noexcept { return g_key_reader(); }

bool TakeKeyIfWaiting(KeyCode code) noexcept {
  host::KeyWord word = 0;
  if (!host::PeekKeyWord(&word)) return false;
  if (KeyCodeOf(word) != code) return false;
  host::ReadKeyWord();
  return true;
}

bool& ErrorBeep() noexcept { return g_error_beep; }

void ErrorBeepSound() noexcept {
  if (!g_error_beep) return;
  host::RingBell();
  SpeakerOn(kBeepLowHz);
  WaitMilliseconds(kBeepStepMs);
  SpeakerOn(kBeepHighHz);
  WaitMilliseconds(kBeepStepMs);
  SpeakerOff();
}

void DialogChirp() noexcept {
  for (uint16_t f = kChirpFirstHz; f <= kChirpLastHz; ++f) SpeakerOn(f);
  SpeakerOff();
}

KeyCode MessagePrompt(int row, int column, uint8_t attribute, std::string_view text) noexcept {
  const uint16_t shape = SaveAndHideCursor();
  ScreenSaveSlot slot;
  SaveScreen(&slot);
  // Stops at column 1: a text too long to fit would otherwise walk the
  // column off the screen.
  while (static_cast<int>(text.size()) + column + 2 > kPromptRightLimit && column > 1) --column;
  const uint8_t blink = host::Blinking() ? kBlinkBit : 0;
  ButtonRecord button;
  MakeButton(&button, static_cast<uint8_t>(row), static_cast<uint8_t>(column), attribute | blink, attribute,
             kButtonBoxed, text, kPromptShadowSide, true);
  const KeyCode key = GetKey();
  PressButton(button);
  RestoreScreen(&slot);
  SetCursorShape(shape);
  return key;
}

void BooleanWord(std::string* text, int32_t value, int kind) {
  if (kind < 0 || kind >= kBooleanWordKinds) return;
  const BooleanWordPair& pair = kBooleanWords[kind];
  text->assign((value & 1) != 0 ? pair.odd : pair.even);
}

int32_t MinLong(int32_t a, int32_t b) noexcept { return std::min(a, b); }

int32_t MaxLong(int32_t a, int32_t b) noexcept { return std::max(a, b); }

}  // namespace ui
