// The fatal-error window: its geometry and drawing. Internal to the fatal-
// error report.
#pragma once

#include <cstdint>
#include <string>

namespace fault {

constexpr int kFatalWindowTop = 10;
constexpr int kFatalWindowMargin = 25;  // width = longest text + margin
constexpr int kFatalLabelOffset = 2;    // label column = left + offset
constexpr int kFatalValueOffset = 23;   // value column = left + offset
constexpr int kFatalButtonRow = 18;

struct FatalWindowGeometry {
  int left = 1;
  int width = 0;
  int height = 0;
  int value_room = 0;  // characters of a value that fit its row
};

// Width = longest of the three texts + 25, clamped to the 80 columns of the
// screen; the window is centred and never starts left of column 1; 11 rows
// with an action line, else 9.
FatalWindowGeometry ComputeFatalWindowGeometry(size_t source_length, size_t action_length,
                                               size_t description_length,
                                               bool has_action) noexcept;

struct FatalWindowContent {
  std::string title;
  std::string source;
  std::string code_text;
  std::string description;
  std::string action;
  bool retry_offered = false;
};

// Hides the cursor, turns blinking off, draws the window, sounds the alarm
// three times, reads one key, closes the window and turns blinking back on.
// Returns the key's character folded to lower case.
char ShowFatalWindow(const FatalWindowContent& content) noexcept;

// Before the program ends: closes every open window and shows the normal
// cursor.
void ClearScreenForExit() noexcept;

}  // namespace fault
