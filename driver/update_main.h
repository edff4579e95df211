// The installer's entry point. Returns the process exit code.
#pragma once

namespace driver {

int UpdateMain(int argc, char** argv);

}  // namespace driver
