#include "driver/update_main.h"

#include <cstdio>
#include <cstring>

namespace driver {

int UpdateMain(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: vorn-update [--batch [DIR]] [--help] [--version]\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vorn-update 1.0.0\n");
    return 0;
  }
  std::fprintf(stderr, "vorn-update: the update run is not built yet\n");
  return 1;
}

}  // namespace driver
