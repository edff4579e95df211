// Terminal bytes to key words, and the keyboard buffer over a scripted source.
#include "host/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/screen.h"

namespace host {
namespace {

// All key words the bytes give when fed at one instant and then left alone
// long enough for a pending Esc to count.
std::vector<KeyWord> Translate(const std::string& bytes) {
  KeyTranslator translator;
  // All bytes carry the same time, so an Esc followed by more bytes is read as a sequence or as
  // Alt, not as the Esc key.
  for (char c : bytes) translator.Feed(static_cast<uint8_t>(c), 1000);
  // Moves time on by exactly the limit, which turns an Esc that is still waiting into a key.
  translator.Tick(1000 + KeyTranslator::kLoneEscMs);
  std::vector<KeyWord> words;
  KeyWord word = 0;
  while (translator.Take(&word)) words.push_back(word);
  return words;
}

TEST(KeyTranslator, TerminalBytesToKeyWords) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyWord> words;
  };
  // The high byte of a key word is the scan code and the low byte the character, so 'a' is 0x1E61
  // and 'A' is 0x1E41. Cursor and function keys have a zero character. Alt+letter keeps the
  // letter's scan code with a zero character, but Alt+1 has a code of its own, 0x7800. Characters
  // beyond ASCII have scan code 0 and their code page 437 byte. Unknown sequences are swallowed up
  // to their final byte, so none of their bytes turn into keys.
  const Case kCases[] = {
      {"enter", "\r", {0x1C0D}},
      {"esc", "\x1B", {0x011B}},
      {"backspace del", "\x7F", {0x0E08}},
      {"backspace ^H", "\x08", {0x0E08}},
      {"tab", "\t", {0x0F09}},
      {"ctrl+a", "\x01", {0x1E01}},
      {"ctrl+c is a key", "\x03", {0x2E03}},
      {"ctrl+z", "\x1A", {0x2C1A}},
      {"letters", "qA", {0x1071, 0x1E41}},
      {"digits and signs", "1!/ ", {0x0231, 0x0221, 0x352F, 0x3920}},
      {"up", "\x1B[A", {0x4800}},
      {"down ss3", "\x1BOB", {0x5000}},
      {"left", "\x1B[D", {0x4B00}},
      {"right", "\x1B[C", {0x4D00}},
      {"home", "\x1B[H", {0x4700}},
      {"home tilde", "\x1B[1~", {0x4700}},
      {"end", "\x1B[F", {0x4F00}},
      {"end tilde", "\x1B[4~", {0x4F00}},
      {"pgup", "\x1B[5~", {0x4900}},
      {"pgdn", "\x1B[6~", {0x5100}},
      {"ins", "\x1B[2~", {0x5200}},
      {"del", "\x1B[3~", {0x5300}},
      {"ctrl+right, modifier ignored", "\x1B[1;5C", {0x4D00}},
      {"shift+del, modifier ignored", "\x1B[3;2~", {0x5300}},
      {"f1 ss3", "\x1BOP", {0x3B00}},
      {"f4 ss3", "\x1BOS", {0x3E00}},
      {"f1 linux console", "\x1B[[A", {0x3B00}},
      {"f5", "\x1B[15~", {0x3F00}},
      {"f6", "\x1B[17~", {0x4000}},
      {"f10", "\x1B[21~", {0x4400}},
      {"f11", "\x1B[23~", {0x8500}},
      {"f12", "\x1B[24~", {0x8600}},
      {"alt+q", "\x1Bq", {0x1000}},
      {"alt+x", "\x1BX", {0x2D00}},
      {"alt+1", "\x1B" "1", {0x7800}},
      {"esc esc", "\x1B\x1B", {0x011B, 0x011B}},
      {"esc then ctrl+a", "\x1B\x01", {0x011B, 0x1E01}},
      {"unknown sequence dropped whole", "\x1B[99~a", {0x1E61}},
      {"unknown final dropped", "\x1B[5z", {}},
      {"keys in one read", "a\x1B[Ab", {0x1E61, 0x4800, 0x3062}},
      {"utf-8 e acute", "\xC3\xA9", {0x0082}},
      {"utf-8 box line", "\xE2\x94\x80", {0x00C4}},
      {"no cp437 form dropped", "\xE2\x82\xAC" "z", {0x2C7A}},
      {"stray continuation dropped", "\x80z", {0x2C7A}},
      {"broken utf-8 keeps the next key", "\xC3z", {0x2C7A}},
  };
  // Each case gets a new translator, so a half-read sequence cannot leak into the next one.
  for (const Case& c : kCases) EXPECT_EQ(Translate(c.bytes), c.words) << c.name;
}

TEST(KeyTranslator, LoneEscCountsAfter25Ms) {
  KeyTranslator translator;
  KeyWord word = 0;
  translator.Feed(0x1B, 100);
  // The Esc came at 100, so it is due at 125. The remaining time is what a caller may wait before
  // it has to call Tick again.
  EXPECT_EQ(translator.MsUntilTimeout(100), 25);
  // One millisecond early: the Esc must still be held back, since a following byte could make it a
  // sequence.
  translator.Tick(124);
  EXPECT_FALSE(translator.Take(&word));
  EXPECT_EQ(translator.MsUntilTimeout(124), 1);
  translator.Tick(125);
  ASSERT_TRUE(translator.Take(&word));
  EXPECT_EQ(word, kKeyEsc);
  // -1 means that nothing is waiting, so there is no deadline.
  EXPECT_EQ(translator.MsUntilTimeout(125), -1);

  // A letter within the time is Alt+letter; one after it is Esc, then the
  // letter, even when no tick came between.
  translator.Feed(0x1B, 200);
  // 24 ms after the Esc, still inside the limit, so the two bytes make one key.
  translator.Feed('q', 224);
  ASSERT_TRUE(translator.Take(&word));
  EXPECT_EQ(word, 0x1000);
  translator.Feed(0x1B, 300);
  // 26 ms after the Esc. Feed has to settle the overdue Esc before it looks at the new byte;
  // otherwise this would become Alt+q.
  translator.Feed('q', 326);
  ASSERT_TRUE(translator.Take(&word));
  EXPECT_EQ(word, kKeyEsc);
  ASSERT_TRUE(translator.Take(&word));
  EXPECT_EQ(word, 0x1071);
  EXPECT_FALSE(translator.Take(&word));
}

TEST(KeyWordOfCharacter, UsKeyboardScanCodes) {
  struct Case {
    uint8_t character;
    KeyWord word;
  };
  // Two characters on one key share the scan code: '0' is 0x0B30 and ')' is 0x0B29. Characters
  // that a US keyboard lacks, such as 0x82, get scan code 0 and keep their own byte.
  const Case kCases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'m', 0x326D}, {'0', 0x0B30}, {')', 0x0B29},
      {'-', 0x0C2D}, {'+', 0x0D2B}, {'[', 0x1A5B}, {'}', 0x1B7D}, {';', 0x273B}, {'"', 0x2822},
      {'`', 0x2960}, {'\\', 0x2B5C}, {'|', 0x2B7C}, {'<', 0x333C}, {'.', 0x342E}, {'?', 0x353F},
      {' ', 0x3920}, {0x82, 0x0082}, {0xE1, 0x00E1}, {'\r', kKeyEnter},
  };
  for (const Case& c : kCases) EXPECT_EQ(KeyWordOfCharacter(c.character), c.word) << c.character;
}

// Puts a recording presenter and a scripted key source in place of the real ones. Both are global
// pointers to members of the fixture, so TearDown has to take them out before the members are
// destroyed.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPresenter(&presenter_);
    SetKeySource(&keys_);
  }
  void TearDown() override {
    SetKeySource(nullptr);
    SetPresenter(nullptr);
  }
  NullPresenter presenter_;
  ScriptedKeyboard keys_;
};

TEST_F(KeyboardTest, PeekLeavesTheKeyReadTakesItFlushEmpties) {
  keys_.Push(kKeyDown);
  keys_.PushText("ok\r");
  KeyWord word = 0;
  ASSERT_TRUE(PeekKeyWord(&word));
  EXPECT_EQ(word, kKeyDown);
  ASSERT_TRUE(PeekKeyWord(&word));
  EXPECT_EQ(word, kKeyDown);
  EXPECT_EQ(ReadKeyWord(), kKeyDown);
  // The letter 'o': scan code 0x18, character 0x6F.
  EXPECT_EQ(ReadKeyWord(), 0x186F);
  // The 'k' and the Enter are still unread. Flushing has to drop them from the source as well as
  // from the buffer, or the next peek would find them.
  FlushKeyboard();
  EXPECT_EQ(keys_.remaining(), 0u);
  EXPECT_FALSE(PeekKeyWord(&word));
  // Every read and peek showed the screen first.
  EXPECT_EQ(presenter_.presents(), 5);
}

TEST_F(KeyboardTest, ReadingPastTheScriptGivesEscAndCountsIt) {
  keys_.Push(kKeyEnter);
  EXPECT_EQ(ReadKeyWord(), kKeyEnter);
  EXPECT_EQ(keys_.exhausted_reads(), 0);
  // An empty script answers with Esc and does not wait, so a test that reads too far cannot hang;
  // the counter shows that it happened.
  EXPECT_EQ(ReadKeyWord(), kKeyEsc);
  EXPECT_EQ(ReadKeyWord(), kKeyEsc);
  EXPECT_EQ(keys_.exhausted_reads(), 2);
  KeyWord word = 0;
  // A peek on an empty script just reports no key and leaves the counter alone.
  EXPECT_FALSE(PeekKeyWord(&word));
  EXPECT_EQ(keys_.exhausted_reads(), 2);
}

TEST_F(KeyboardTest, FullBufferLeavesFurtherKeysWithTheSource) {
  // Each word differs from its neighbours, so a lost, repeated or reordered key would show.
  for (size_t i = 0; i < kKeyBufferCapacity + 5; ++i) keys_.Push(static_cast<KeyWord>(0x1E61 + i));
  KeyWord word = 0;
  ASSERT_TRUE(PeekKeyWord(&word));  // fills the buffer from the source
  for (size_t i = 0; i < kKeyBufferCapacity; ++i) {
    EXPECT_EQ(ReadKeyWord(), static_cast<KeyWord>(0x1E61 + i));
  }
  // What the buffer could not take stayed with the source, in order.
  EXPECT_EQ(ReadKeyWord(), static_cast<KeyWord>(0x1E61 + kKeyBufferCapacity));
}

}  // namespace
}  // namespace host
