// The archive tool's commands. Each Add*Command registers one subcommand on
// the app; the subcommand's callback stores its exit code in *exit_code.
#pragma once

namespace CLI {
class App;
}

namespace tools {

void AddListCommand(CLI::App& app, int* exit_code);
void AddTestCommand(CLI::App& app, int* exit_code);
void AddExtractCommand(CLI::App& app, int* exit_code);
void AddConvertCommand(CLI::App& app, int* exit_code);
void AddInstallerCommand(CLI::App& app, int* exit_code);
void AddAddCommand(CLI::App& app, int* exit_code);
void AddDeleteCommand(CLI::App& app, int* exit_code);
void AddPackCommand(CLI::App& app, int* exit_code);

}  // namespace tools
