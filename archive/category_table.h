// The category table: the 60 collection archives with the topic title a
// new archive of that name is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace archive {

constexpr size_t kCategoryCount = 60;

// Each row: the archive's file name, a comma, its title.
extern const char* const kCategoryTable[kCategoryCount];

// The title of the row whose name (the text before the comma) equals the
// file name of path (without its directory), compared ignoring case; ""
// when no row has that name.
std::string CategoryTitleOf(std::string_view path);

}  // namespace archive
