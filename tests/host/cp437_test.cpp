#include "host/cp437.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Cp437Glyph, ControlCodesShowAsPictures) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x10, U'►'},
      {0x1B, U'←'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'},
      {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(host::Cp437Glyph(c.byte), c.glyph) << int{c.byte};
}

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = host::Cp437ToUtf8(all);
  std::string back;
  ASSERT_TRUE(host::Utf8ToCp437(utf8, &back));
  EXPECT_EQ(back, all);
  // The glyph table has no duplicates above ASCII.
  for (int b = 0x80; b < 256; ++b) EXPECT_EQ(host::CodePointToCp437(host::Cp437Glyph(b)), b);
  EXPECT_EQ(host::Cp437ToUtf8("caf\x82\x01"), "caf\xC3\xA9\x01");
}

TEST(Utf8ToCp437, RefusesWhatHasNoCodePage437Form) {
  const char* cases[] = {
      "\xE2\x82\xAC",      // the euro sign
      "\xE2\x98\xBA",      // a picture of a control code is no name character
      "\xC3",              // cut short
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF0\x9F\x98\x80",  // outside the basic plane
  };
  for (const char* text : cases) {
    std::string out;
    EXPECT_FALSE(host::Utf8ToCp437(std::string("ok") + text, &out)) << text;
    EXPECT_EQ(out, "ok");
  }
  EXPECT_EQ(host::CodePointToCp437(U'☺'), 1);
  EXPECT_EQ(host::CodePointToCp437(U'€'), -1);
}

}  // namespace
