// The input line with history: the reader program's line input, whose
// history lists keep earlier entries for each list number. The update run's
// one dialog passes no history list number, so nothing is ever recorded; the
// module is reached only by its start-up and exit procedure.
#pragma once

#include <cstddef>

namespace ui {

// Start-up: every history list empty. Its exit procedure is InputLineExit,
// chained by whoever runs the start-up.
void InitInputLine() noexcept;

// Exit procedure: releases every history list.
void InputLineExit() noexcept;

// Number of entries kept over all history lists.
size_t HistoryEntryCount() noexcept;

}  // namespace ui
