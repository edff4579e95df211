// In-memory speed of the "-vn1-" codec. The corpus is the file named by
// VORN_CODEC_CORPUS, or else a generated text with CR LF line ends.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/lzhuf.h"

namespace {

// The fixed seed makes each run build the same bytes, so timings from different runs can be
// compared.
std::vector<uint8_t> GeneratedText() {
  static const char* const kWords[] = {
      "begin", "end", "procedure", "function", "var", "integer", "while",
      "do", "if", "then", "else", "writeln", "string", "array", "of",
      "record", "(x,", "y);", ":=", "0;", "{", "}", "Result", "Index"};
  std::string text;
  uint32_t seed = 12345;
  // The shift binds before the comparison, so the limit is 4194304 bytes. It is tested once per
  // line, and the last line may run past it.
  while (text.size() < 4u << 20) {
    const int words = 3 + static_cast<int>(seed % 9);
    text += "  ";
    for (int w = 0; w < words; ++w) {
      // Unsigned arithmetic wraps modulo 2^32 by definition. The word is picked from the upper 16
      // bits, because the low bits of such a generator repeat after short cycles.
      seed = seed * 1103515245u + 12345u;
      text += kWords[(seed >> 16) % std::size(kWords)];
      text += ' ';
    }
    text += "\r\n";
  }
  text += '\x1A';
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Built on the first call and then kept, so both benchmarks work on the same bytes.
const std::vector<uint8_t>& Corpus() {
  static const std::vector<uint8_t> corpus = [] {
    if (const char* path = std::getenv("VORN_CODEC_CORPUS")) {
      std::ifstream in(path, std::ios::binary);
      std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
      // A file that cannot be opened also reads as empty and falls through to the generated text.
      if (!data.empty()) return data;
    }
    return GeneratedText();
  }();
  return corpus;
}

void BM_LzhufEncode(benchmark::State& state) {
  const std::vector<uint8_t>& input = Corpus();
  std::vector<uint8_t> body;
  for (auto _ : state) {
    if (archive::LzhufEncodeBuffer(input, &body) != 0) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(body.data());
  }
  // Counts uncompressed bytes, as the decoder's rate does, so the two compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LzhufEncode)->Unit(benchmark::kMillisecond);

void BM_LzhufDecode(benchmark::State& state) {
  const std::vector<uint8_t>& input = Corpus();
  std::vector<uint8_t> body;
  // Packed once ahead of the loop, so only decoding is timed.
  archive::LzhufEncodeBuffer(input, &body);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    if (archive::LzhufDecodeBuffer(body, static_cast<uint32_t>(input.size()), &out) != 0 ||
        out.size() != input.size()) {
      state.SkipWithError("decode failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LzhufDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
