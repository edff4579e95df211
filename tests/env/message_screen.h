// A screen and a user at the keyboard for tests of the message box: when the
// program asks for a key, the user looks at the screen (a copy of every row
// is kept, and in a child process also written to stderr so the parent can
// match it) and presses the next scripted key.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/screen.h"
#include "host/sound.h"
#include "ui/keys.h"
#include "ui/windows.h"

namespace env_test {

struct SeenScreen {
  int reads = 0;
  std::vector<std::string> rows;  // rows[r - 1] at the last key read
  bool print_on_read = false;
};

inline SeenScreen& Seen() {
  static SeenScreen seen;
  return seen;
}

inline ui::KeyCode LookAndPressEnter() noexcept {
  SeenScreen& s = Seen();
  ++s.reads;
  s.rows.clear();
  for (int r = 1; r <= host::ScreenRows(); ++r) {
    std::string text;
    for (int c = 1; c <= host::ScreenColumns(); ++c) {
      text += static_cast<char>(host::CellCharacter(host::CellAt(r, c)));
    }
    s.rows.push_back(text);
    if (s.print_on_read) std::fprintf(stderr, "row%02d|%s|\n", r, text.c_str());
  }
  return '\r';
}

// 80 x 25, empty window stack, a clock that does not sleep, the user above.
class MessageScreen {
 public:
  explicit MessageScreen(bool print_on_read = false) {
    host::SetClock(&clock_);
    host::ResetVideo();
    ui::InitWindows(7, true);
    host::ClearToneRecord();
    Seen() = SeenScreen{};
    Seen().print_on_read = print_on_read;
    saved_reader_ = ui::KeyReader();
    ui::KeyReader() = LookAndPressEnter;
  }
  ~MessageScreen() {
    ui::KeyReader() = saved_reader_;
    host::SetClock(nullptr);
  }
  MessageScreen(const MessageScreen&) = delete;
  MessageScreen& operator=(const MessageScreen&) = delete;

 private:
  host::FakeClock clock_;
  ui::ReadKeyProc saved_reader_ = nullptr;
};

}  // namespace env_test
