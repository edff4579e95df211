/*
 * Keeps one shared search setting, which callers change through a reference until InitPickList
 * clears it.
 */
#include "ui/pick_list.h"

namespace ui {
namespace {

PickListSearch g_search;

}  // namespace

void InitPickList() noexcept {
  g_search.caption.clear();
  g_search.search_key = 0;
}

PickListSearch& ThePickListSearch() noexcept { return g_search; }

}  // namespace ui
