// File permission bits that have no DOS attribute: the run bits of a program
// file made by the archive tool.
#pragma once

#include <string>

#include "host/dos_errors.h"

namespace host {

// Adds the execute permission wherever the file has read permission (owner
// always), as "chmod +x" does. path is a host path in code page 437,
// resolved case-insensitively as every lookup. Gives the DOS error number of
// a failure (2 for a missing file), else 0.
DosError SetExecutable(const std::string& path) noexcept;

}  // namespace host
