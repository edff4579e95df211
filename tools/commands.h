// The archive tool's commands. Each Add*Command registers one subcommand on
// the app; the subcommand's callback stores its exit code in *exit_code.
#pragma once

namespace CLI {
class App;
}

namespace tools {

void AddListCommand(CLI::App& app, int* exit_code);

}  // namespace tools
