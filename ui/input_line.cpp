/*
 * Holds one list that is only emptied and counted here, so HistoryEntryCount gives 0.
 */
#include "ui/input_line.h"

#include <string>
#include <vector>

namespace ui {
namespace {

std::vector<std::string> g_history;

}  // namespace

void InitInputLine() noexcept { g_history.clear(); }

void InputLineExit() noexcept {
  g_history.clear();
  // clear alone keeps the memory.
  g_history.shrink_to_fit();
}

size_t HistoryEntryCount() noexcept { return g_history.size(); }

}  // namespace ui
