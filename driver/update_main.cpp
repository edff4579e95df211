/*
 * Turns the command line into a RunOptions, starts the modules in screen or batch mode, and hands
 * control to RunUpdate. Help, version and bad arguments are settled before StartUp, so they return
 * without touching the terminal or the collection. Once StartUp answers Ready, the process ends
 * through fault::Halt instead of a return, because exit procedures are chained by then.
 */
#include "driver/update_main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/start_up.h"
#include "driver/update_run.h"
#include "fault/exit_chain.h"
#include "fault/runtime_trap.h"
#include "host/cp437.h"
#include "host/terminal.h"

namespace driver {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoTerminal = 1;

constexpr char kUsage[] = "usage: vorn-update [--batch [DIR]] [--help] [--version]";
constexpr char kHelp[] =
    "\n"
    "Brings the VORN collection up to date with the snippets this installer\n"
    "carries: withdraws the obsolete snippets and installs every new one that\n"
    "the collection lacks. Running it twice adds nothing the second time.\n"
    "\n"
    "Without options it runs full-screen in the terminal (at least 80 x 25),\n"
    "finds the collection and asks you to confirm its directory.\n"
    "\n"
    "  --batch [DIR]  update the collection in DIR (default: the one the\n"
    "                 installer finds: VORN, the current directory, PATH,\n"
    "                 then a search) without the screen; one line per packet\n"
    "                 entry and per removed snippet on standard output\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit codes: 0 the run reached its end (also after Esc), 1 a fatal error\n"
    "(the collection is then as the last complete step left it), 2 bad usage,\n"
    "255 ended by SIGINT, SIGTERM or SIGHUP (never inside an archive rebuild).\n";
constexpr char kVersion[] = "vorn-update 1.0.0";

bool Is(const char* arg, const char* option) { return std::strcmp(arg, option) == 0; }

int Usage() {
  std::fprintf(stderr, "%s\n", kUsage);
  return kExitUsage;
}

}  // namespace

int UpdateMain(int argc, char** argv) {
  RunOptions options;
  if (argc >= 2) {
    const char* first = argv[1];
    if ((Is(first, "--help") || Is(first, "-h")) && argc == 2) {
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    }
    if (Is(first, "--version") && argc == 2) {
      std::printf("%s\n", kVersion);
      return 0;
    }
    // Also catches --help or --version followed by another argument, since both tests above need
    // argc == 2.
    if (!Is(first, "--batch") || argc > 3) return Usage();
    options.batch = true;
    if (argc == 3) {
      // A mistyped option is not taken for a directory: "--batch --help" ends with code 2. A
      // directory named "-x" can be given as "./-x".
      if (argv[2][0] == '-') return Usage();
      std::string dir;
      if (!host::Utf8ToCp437(argv[2], &dir)) {
        std::fprintf(stderr, "vorn-update: %s: the name has a character outside code page 437\n", argv[2]);
        return kExitUsage;
      }
      // Left unset when no DIR is given, which makes RunUpdate search for the collection.
      options.collection_dir = dir;
    }
  }

  switch (StartUp(options.batch ? StartUpMode::Batch : StartUpMode::Screen)) {
    case StartUpResult::Ready:
      break;
    // A plain return is enough here and for Quit: StartUp stopped before chaining any exit
    // procedure.
    case StartUpResult::NoTerminal:
      std::fprintf(stderr, "%s\n", host::kNoTerminalMessage);
      return kExitNoTerminal;
    case StartUpResult::Quit:
      return kExitNoTerminal;
  }
  // The body runs under the run-time error trap, so that a division or
  // floating-point fault in it ends in the fatal-error report.
  fault::RunTrapped([](void* context) { RunUpdate(*static_cast<const RunOptions*>(context)); }, &options);
  fault::Halt(0);
}

}  // namespace driver
