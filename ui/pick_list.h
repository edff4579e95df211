// The reader program's pick list, linked into the installer and reached only
// by its start-up: the update run never opens a pick list. Start-up presets
// the search that the list offers (its caption and its search key), which the
// reader's environment may change before it opens a list.
#pragma once

#include <cstdint>
#include <string>

namespace ui {

struct PickListSearch {
  std::string caption;    // shown on the list's frame while searching
  uint8_t search_key = 0; // the key that starts a search; 0: no search
};

// Start-up: no search offered.
void InitPickList() noexcept;

PickListSearch& ThePickListSearch() noexcept;

}  // namespace ui
