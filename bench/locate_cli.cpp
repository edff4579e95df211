// Times the drive-wide search: LocateAnywhere(name) with the walk rooted at
// a given directory. Prints the result path (or "-") and the seconds taken.
#include <chrono>
#include <cstdio>
#include <string>

#include "host/dir_walk.h"
#include "host/process.h"
#include "support/dos_path.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: locate_cli ROOT NAME\n");
    return 2;
  }
  std::string root = argv[1];
  if (root.empty() || root.back() != '/') root.push_back('/');
  host::SetDriveRootForTest(root);
  host::SetEnv("PATH", "");
  const auto start = std::chrono::steady_clock::now();
  const std::string found = support::LocateAnywhere(argv[2]);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s %.6f\n", found.empty() ? "-" : found.c_str(), took.count());
  return 0;
}
