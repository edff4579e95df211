// Benchmark-only driver for the "-vn1-" codec: streams a file through the
// encoder or decoder, so that shell timings compare it with other tools.
//
//   codec_cli encode INPUT OUTPUT
//   codec_cli decode INPUT UNPACKED_SIZE OUTPUT
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/lzhuf.h"

namespace {

// Both values differ from the codec's own 8 and 100, so the status printed at the end tells a file
// error from a codec one.
constexpr uint16_t kReadFault = 30;
constexpr uint16_t kWriteFault = 29;

struct FileSource {
  std::FILE* file;
  uint16_t operator()(uint8_t* buffer, size_t capacity, size_t* count) {
    *count = std::fread(buffer, 1, capacity, file);
    // fread delivers a short count both at the end of the file and on an error; only ferror tells
    // them apart.
    return std::ferror(file) ? kReadFault : 0;
  }
};

struct FileSink {
  std::FILE* file;
  uint16_t operator()(const uint8_t* bytes, size_t length) {
    return std::fwrite(bytes, 1, length, file) == length ? 0 : kWriteFault;
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: codec_cli encode INPUT OUTPUT\n"
               "       codec_cli decode INPUT UNPACKED_SIZE OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const bool encode = std::strcmp(argv[1], "encode") == 0;
  // Decoding takes the size as an extra argument, so its output name, argv[4], needs argc of at
  // least 5.
  if (!encode && (std::strcmp(argv[1], "decode") != 0 || argc < 5)) return Usage();
  std::FILE* in = std::fopen(argv[2], "rb");
  std::FILE* out = std::fopen(argv[encode ? 3 : 4], "wb");
  if (in == nullptr || out == nullptr) {
    std::fprintf(stderr, "codec_cli: cannot open files\n");
    return 1;
  }
  // Named objects, because the adapters keep only their addresses and the codec calls back through
  // them until it returns.
  FileSource source{in};
  FileSink sink{out};
  uint16_t status;
  if (encode) {
    status = archive::LzhufEncode(archive::SourceOf(source), archive::SinkOf(sink))
                 .status;
  } else {
    const auto size = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const archive::LzhufDecodeResult r =
        archive::LzhufDecode(archive::SourceOf(source), size, archive::SinkOf(sink));
    status = r.status;
  }
  std::fclose(in);
  // Closing flushes what stdio still buffers, so a full disk may show only here. An earlier status
  // is kept, since it tells the first failure.
  if (std::fclose(out) != 0 && status == 0) status = kWriteFault;
  if (status != 0) {
    std::fprintf(stderr, "codec_cli: status %u\n", status);
    return 1;
  }
  return 0;
}
