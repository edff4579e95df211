/*
 * Runs the codec in both directions against stored vectors and, without the fixtures, over
 * generated data. A vector test reads an `.in` text and its `.vn1` body, feeds one of them through
 * a small source object and compares what the sink collected with the other. Sources and sinks
 * report by status: 0 goes on, and any other value has to stop the codec and come back as the
 * result's status. The round trips use the buffer functions instead, where no block sizes can be
 * seen.
 */
#include "archive/lzhuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/crc.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::filesystem::path kVectorDir =
    std::filesystem::path(VORN_FIXTURES) / "codec";

// A file that cannot be opened gives an empty vector, not an error, so a caller that needs the
// data has to check for that itself.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Vector {
  const char* name;
  uint16_t crc16;  // CRC-16 of the input, as listed with the vectors
};

// The name is the stem of two fixture files, `.in` for the text and `.vn1` for the encoded body.
constexpr Vector kVectors[] = {
    {"one_byte", 0x30C0},       {"lookahead_61", 0xD725},
    {"spaces_4036", 0x21C3},    {"spaces_4100", 0x8FCE},
    {"equal_100000", 0xC021},   {"norepeat_40000", 0xBE39},
    {"random_40000", 0x1E68},   {"allbytes_4096", 0x4525},
    {"overlap_abc", 0x8187},    {"snippet_typical", 0xF7EA},
    {"window_wrap_20k", 0x8F49}, {"mixed_300k", 0x2DF2},
};

// A source that hands out its data in pieces of `piece` bytes, to show that
// the codec does not depend on how its input is cut.
struct PiecewiseSource {
  const Bytes& data;
  size_t piece;
  size_t pos = 0;
  uint16_t operator()(uint8_t* buffer, size_t capacity, size_t* count) {
    // The remaining length caps the piece, so 2500 bytes in pieces of 1000 come as 1000, 1000, 500
    // and then 0, given room for 1000. A count of 0 with status 0 is how the end of the data is
    // told.
    size_t n = std::min({piece, capacity, data.size() - pos});
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    *count = n;
    return 0;
  }
};

struct CollectingSink {
  Bytes out;
  std::vector<size_t> blocks;
  uint16_t fail_with = 0;  // status returned from the second block on
  uint16_t operator()(const uint8_t* bytes, size_t length) {
    // The length is noted before the failure check, so a refused block counts in `blocks` while
    // its bytes stay out of `out`.
    blocks.push_back(length);
    if (fail_with != 0 && blocks.size() >= 2) return fail_with;
    out.insert(out.end(), bytes, bytes + length);
    return 0;
  }
};

class CodecVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running, so the bodies can take the
    // directory for granted.
    if (!std::filesystem::is_directory(kVectorDir)) {
      GTEST_SKIP() << "codec vectors not found in " << kVectorDir;
    }
  }
};

TEST_F(CodecVectors, EncodeGivesTheStoredBodyExactly) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const Bytes input = ReadFile(kVectorDir / (std::string(v.name) + ".in"));
    const Bytes body = ReadFile(kVectorDir / (std::string(v.name) + ".vn1"));
    // Catches a missing fixture, which ReadFile would pass on as an empty text.
    ASSERT_FALSE(input.empty());
    PiecewiseSource source{input, 1000};
    CollectingSink sink;
    const archive::LzhufEncodeResult r =
        archive::LzhufEncode(archive::SourceOf(source), archive::SinkOf(sink));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.code_size, body.size());
    EXPECT_EQ(r.text_size, input.size());
    EXPECT_TRUE(sink.out == body) << "encoded body differs";
    for (size_t b : sink.blocks) EXPECT_LE(b, 4096u);
  }
}

TEST_F(CodecVectors, DecodeGivesTheInputBlockByBlockWithItsCrc) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const Bytes input = ReadFile(kVectorDir / (std::string(v.name) + ".in"));
    const Bytes body = ReadFile(kVectorDir / (std::string(v.name) + ".vn1"));
    PiecewiseSource source{body, 777};
    CollectingSink sink;
    // The text length is handed in by the caller; the decoder is told here how many bytes to
    // produce.
    const archive::LzhufDecodeResult r = archive::LzhufDecode(
        archive::SourceOf(source), static_cast<uint32_t>(input.size()),
        archive::SinkOf(sink));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.produced, input.size());
    EXPECT_EQ(r.crc16, v.crc16);
    EXPECT_TRUE(sink.out == input) << "decoded text differs";
    // The last block is left out because it holds whatever remains and may be shorter. Writing the
    // bound as `i + 1 <` also avoids wrapping below zero when there are no blocks. The upper limit
    // fits a block that is handed on only after a whole match: 4095 bytes plus a match of 60 make
    // 4155.
    for (size_t i = 0; i + 1 < sink.blocks.size(); ++i) {
      EXPECT_GE(sink.blocks[i], 4096u);
      EXPECT_LE(sink.blocks[i], 4155u);
    }
  }
}

TEST_F(CodecVectors, TruncatedBodyEndsWithReadPastEnd) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const Bytes input = ReadFile(kVectorDir / (std::string(v.name) + ".in"));
    Bytes body = ReadFile(kVectorDir / (std::string(v.name) + ".vn1"));
    // Nothing at all, half, and all but the last byte. The last cut shows that even the final byte
    // of the body is needed. The subtraction relies on the body not being empty.
    const size_t cuts[] = {0, body.size() / 2, body.size() - 1};
    for (size_t cut : cuts) {
      Bytes truncated(body.begin(), body.begin() + static_cast<long>(cut));
      Bytes out;
      EXPECT_EQ(archive::LzhufDecodeBuffer(
                    truncated, static_cast<uint32_t>(input.size()), &out),
                archive::kLzhufReadPastEnd)
          << "cut at " << cut;
      EXPECT_LT(out.size(), input.size());
    }
  }
}

TEST_F(CodecVectors, SinkErrorStopsDecoding) {
  const Bytes input = ReadFile(kVectorDir / "mixed_300k.in");
  const Bytes body = ReadFile(kVectorDir / "mixed_300k.vn1");
  PiecewiseSource source{body, 4096};
  CollectingSink sink;
  // The first block is accepted and the second refused. Exactly two recorded blocks then prove
  // that the sink was not called again after its error.
  sink.fail_with = 29;
  const archive::LzhufDecodeResult r = archive::LzhufDecode(
      archive::SourceOf(source), static_cast<uint32_t>(input.size()),
      archive::SinkOf(sink));
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(sink.blocks.size(), 2u);
}

// A linear congruential generator in wrapping 32-bit arithmetic, so a seed gives the same bytes on
// every run. The value is taken from bit 16 upwards because the low bits of such a generator
// repeat after short periods. `alphabet` must lie in 1 .. 256: 4 gives bytes 0 .. 3, and 0 would
// divide by zero.
Bytes Generated(size_t size, uint32_t seed, int alphabet) {
  Bytes out(size);
  for (uint8_t& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>((seed >> 16) % static_cast<uint32_t>(alphabet));
  }
  return out;
}

TEST(Lzhuf, RoundTrips) {
  Bytes all_values(256);
  for (int i = 0; i < 256; ++i) all_values[i] = static_cast<uint8_t>(i);
  Bytes text;
  const std::string line = "procedure Draw(x, y: Integer); { screen } \r\n";
  while (text.size() < 200000) text.insert(text.end(), line.begin(), line.end());
  // This byte does not occur in the repeated line, so the text cannot end inside a match.
  text.push_back(26);
  struct Case {
    const char* name;
    Bytes input;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"all byte values", all_values},
      {"long run of zeros", Bytes(70000, 0)},
      {"long run of spaces", Bytes(9000, ' ')},
      {"short alphabet", Generated(150000, 7, 4)},
      {"random", Generated(70000, 3, 256)},
      {"repeated text", text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body;
    ASSERT_EQ(archive::LzhufEncodeBuffer(c.input, &body), 0);
    Bytes again;
    // Encoding twice must give the same bytes; state left over from the first run would show up
    // here.
    ASSERT_EQ(archive::LzhufEncodeBuffer(c.input, &again), 0);
    EXPECT_TRUE(body == again);
    Bytes out;
    ASSERT_EQ(archive::LzhufDecodeBuffer(
                  body, static_cast<uint32_t>(c.input.size()), &out),
              0);
    EXPECT_TRUE(out == c.input);
  }
}

TEST(Lzhuf, SourceErrorStopsEncoding) {
  int calls = 0;
  auto source = [&](uint8_t* buffer, size_t capacity, size_t* count) -> uint16_t {
    // The third call fails without setting `count`, so the encoder has to look at the status
    // first. The text size still counts the two blocks delivered before it.
    if (++calls > 2) return 30;
    std::memset(buffer, 'x', capacity);
    *count = capacity;
    return 0;
  };
  CollectingSink sink;
  const archive::LzhufEncodeResult r =
      archive::LzhufEncode(archive::SourceOf(source), archive::SinkOf(sink));
  EXPECT_EQ(r.status, 30);
  EXPECT_EQ(r.text_size, 2 * 4096u);
}

}  // namespace
