// The presenter: what draws the video buffer somewhere a user can see it.
// The screen module hands it the whole grid whenever the program waits (a
// delay, a key read, a key peek) and at exit; the presenter decides what
// changed and sends only that. The terminal presenter draws with ncursesw;
// the null presenter draws nothing and counts what it was asked to do.
#pragma once

#include <cstdint>

namespace host {

using Cell = uint16_t;

// How the hardware cursor looks, derived from its shape word.
enum class CursorLook { Hidden, Normal, Block };

struct PresentedCursor {
  int row = 1;     // 1-based, absolute
  int column = 1;  // 1-based, absolute
  CursorLook look = CursorLook::Normal;
};

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows `rows` x `columns` cells (row after row, character byte low,
  // attribute byte high) and the cursor. `blink` is the blink switch:
  // attribute bit 7 blinks while it is on, selects a bright background while
  // it is off. The grid stays owned by the caller.
  virtual void Present(const Cell* cells, int rows, int columns, const PresentedCursor& cursor,
                       bool blink) noexcept = 0;
  // Rings the terminal bell once.
  virtual void Bell() noexcept = 0;
  // The size of the drawing surface now.
  virtual TerminalSize Size() noexcept = 0;
  // True when the surface cannot show colours (fewer than 8, or NO_COLOR).
  virtual bool Monochrome() noexcept = 0;
};

// Draws nothing; remembers the last picture it was given so tests can check
// that the screen was presented and with what.
class NullPresenter : public Presenter {
 public:
  void Present(const Cell* cells, int rows, int columns, const PresentedCursor& cursor,
               bool blink) noexcept override;
  void Bell() noexcept override { ++bells_; }
  TerminalSize Size() noexcept override { return size_; }
  bool Monochrome() noexcept override { return monochrome_; }

  void SetSize(int rows, int columns) noexcept { size_ = {rows, columns}; }
  void SetMonochrome(bool monochrome) noexcept { monochrome_ = monochrome; }
  int presents() const noexcept { return presents_; }
  int bells() const noexcept { return bells_; }
  const PresentedCursor& last_cursor() const noexcept { return last_cursor_; }
  bool last_blink() const noexcept { return last_blink_; }
  // The first cell of the last grid presented, as the screen module held it
  // then (nullptr before the first present).
  const Cell* last_cells() const noexcept { return last_cells_; }

 private:
  TerminalSize size_{25, 80};
  bool monochrome_ = false;
  int presents_ = 0;
  int bells_ = 0;
  PresentedCursor last_cursor_;
  bool last_blink_ = true;
  const Cell* last_cells_ = nullptr;
};

}  // namespace host
