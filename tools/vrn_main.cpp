/*
 * Registers the eight subcommands with one shared exit_code, then parses; the chosen command runs
 * from its callback inside that parse.
 */
#include "tools/vrn_main.h"

#include <CLI/CLI.hpp>

#include "tools/commands.h"

namespace tools {

int VrnMain(int argc, char** argv) {
  CLI::App app{"vrn: list, test, extract, add and delete the entries of VORN archives (*.VRN),\n"
               "pack update packets and make installers."};
  app.require_subcommand(1);
  int exit_code = 0;
  AddListCommand(app, &exit_code);
  AddTestCommand(app, &exit_code);
  AddExtractCommand(app, &exit_code);
  AddConvertCommand(app, &exit_code);
  AddInstallerCommand(app, &exit_code);
  AddAddCommand(app, &exit_code);
  AddDeleteCommand(app, &exit_code);
  AddPackCommand(app, &exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help as well; exit() then gives 0, which stays 0, while real parse errors
    // become 2.
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  return exit_code;
}

}  // namespace tools
