// A screen, clock and key reader for tests of the fatal-error report: the
// key reader stands for the user at the keyboard. When the report asks for
// its key, it takes a copy of the screen (so the open window can be read)
// and answers the next scripted key.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/screen.h"
#include "host/sound.h"
#include "ui/keys.h"
#include "ui/windows.h"

namespace fault_test {

struct KeyScript {
  std::string keys;  // one character per key read
  size_t next = 0;
  int reads = 0;
  std::vector<std::string> rows;  // the screen's rows (1-based: rows[r - 1]) at the last read
  std::vector<std::string> attributes;
  bool blink_at_read = true;
  bool print_on_read = false;  // also write rows 10..20 to stderr (child processes)
};

inline KeyScript& Script() {
  static KeyScript script;
  return script;
}

inline ui::KeyCode ScriptedReadKey() noexcept {
  KeyScript& s = Script();
  ++s.reads;
  s.rows.clear();
  s.attributes.clear();
  for (int r = 1; r <= host::ScreenRows(); ++r) {
    std::string text;
    std::string attrs;
    for (int c = 1; c <= host::ScreenColumns(); ++c) {
      text += static_cast<char>(host::CellCharacter(host::CellAt(r, c)));
      attrs += static_cast<char>(host::CellAttribute(host::CellAt(r, c)));
    }
    s.rows.push_back(text);
    s.attributes.push_back(attrs);
  }
  s.blink_at_read = host::Blinking();
  if (s.print_on_read) {
    for (int r = 10; r <= 20; ++r) std::fprintf(stderr, "row%02d|%s|\n", r, s.rows[r - 1].c_str());
  }
  const char key = s.next < s.keys.size() ? s.keys[s.next++] : '\r';
  return static_cast<ui::KeyCode>(key);
}

// A 25 x 80 screen with the window stack empty, a clock that does not sleep,
// and the scripted key reader.
class ReportScreen {
 public:
  explicit ReportScreen(std::string keys, bool print_on_read = false) {
    host::SetClock(&clock_);
    host::ResetVideo();
    ui::InitWindows(7, true);
    host::ClearToneRecord();
    Script() = KeyScript{};
    Script().keys = std::move(keys);
    Script().print_on_read = print_on_read;
    saved_reader_ = ui::KeyReader();
    ui::KeyReader() = ScriptedReadKey;
  }
  ~ReportScreen() {
    ui::KeyReader() = saved_reader_;
    host::SetClock(nullptr);
  }
  ReportScreen(const ReportScreen&) = delete;
  ReportScreen& operator=(const ReportScreen&) = delete;

  host::FakeClock& clock() { return clock_; }

 private:
  host::FakeClock clock_;
  ui::ReadKeyProc saved_reader_ = nullptr;
};

// The text of `row` from `column`, `length` characters, at the last key read.
inline std::string ShownAt(int row, int column, size_t length) {
  return Script().rows.at(row - 1).substr(column - 1, length);
}

}  // namespace fault_test
