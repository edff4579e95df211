// Shared pieces of the fuzz targets: a private scratch directory for the
// run, and a file layer that stops the run the moment anything would change
// a file outside that directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The run's scratch directory (absolute, made on first use, removed at
// exit). The guarding file layer is installed as host::Fs() from then on.
const std::string& ScratchDir();

// Writes bytes to ScratchDir()/name through host::Fs() and gives the path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// Ends the run with a message on stderr when the condition is false; the
// fuzzer treats the abort as a crash and keeps the input.
void Require(bool condition, const char* what);

}  // namespace fuzz
