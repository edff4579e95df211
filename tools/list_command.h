// `vrn list`: the directory of one archive, as a table or as JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

struct ListOptions {
  std::string archive;                // host path, UTF-8
  std::vector<std::string> patterns;  // stored-name patterns, UTF-8; none = all
  std::string sort = "number";        // number, from, subject or date
  bool json = false;
};

// Lists the archive's entries to out and reports failures to err. Returns the
// exit code: 0 when the directory walk ended with status 0 (a missing
// trailer is no failure), else 1 with "vrn: ARCHIVE: TEXT (N)" on err.
int RunListCommand(const ListOptions& options, std::ostream& out, std::ostream& err) noexcept;

}  // namespace tools
