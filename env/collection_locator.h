// The collection locator: the collection directory the update run offers
// before it asks the user, found from the reader's configured directory, the
// VORN environment variable, or a search for collection archives; and the
// environment lookup module that supplies environment values.
//
// Paths are host paths and are kept whole (a cut path names another
// directory).
#pragma once

#include <string>
#include <string_view>

namespace env {

// The archive every collection holds, and the other two probes of the
// search.
constexpr char kCollectionProbe[] = "CRT.VRN";
constexpr char kAnyArchiveProbe[] = "*.VRN";
constexpr char kLastArchiveProbe[] = "DOS.VRN";
constexpr char kCollectionVariable[] = "VORN";
constexpr char kCommandInterpreterVariable[] = "COMSPEC";

// The value of an environment variable; "" when it is not set (or has no
// code-page-437 form).
std::string GetEnvValue(std::string_view name);

// Start-up of the environment lookup module: keeps the value of COMSPEC as
// the command interpreter path. Safe to repeat.
void InitEnvLookup() noexcept;
// The command interpreter path kept at start-up ("" before it ran). The
// update run does not use it.
const std::string& CommandInterpreterPath() noexcept;

// Fills *dir with the suggested collection directory:
// 1. the candidate is the configured directory (the reader's, from
//    TheReaderConfig()) when it holds CRT.VRN, else the value of VORN;
// 2. a candidate that names an existing directory gives its full path with
//    a trailing "/", and the search is skipped;
// 3. otherwise, when *dir is empty, support::LocateAnywhere looks for "*.VRN",
//    then "CRT.VRN", then "DOS.VRN" (the current directory, PATH, then every
//    directory of the drive);
// 4. a non-empty result is cut to its directory part (up to and including
//    the last "/"); an empty one becomes the current directory (no trailing
//    "/" unless it is the root).
// A *dir that is not empty on entry and not replaced in step 2 skips the
// search and loses its last component in step 4 when it has no trailing "/".
// Never fails.
void FindCollectionDir(std::string* dir);

}  // namespace env
