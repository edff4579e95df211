// The archive tool's entry point: parses the command line and runs one
// command. Returns the process exit code.
#pragma once

namespace tools {

int VrnMain(int argc, char** argv);

}  // namespace tools
