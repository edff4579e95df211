// File tests the environment module needs. Internal to env/.
#pragma once

#include <string>

namespace env {

// True when path names an existing file that is neither a directory nor a
// volume label; false on every failure, which is not reported.
bool FileExists(const std::string& path) noexcept;

}  // namespace env
