// The terminal presenter and key source: the video buffer drawn with
// ncursesw on /dev/tty, and the terminal's input bytes turned into key words.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/cp437.h"
#include "host/process.h"
#include "host/screen.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "host/terminal_internal.h"

namespace host {
namespace {

constexpr int kMinColumns = 80;
constexpr int kMinRows = 25;
constexpr uint8_t kFgMask = 0x0F;
constexpr uint8_t kBgMask = 0x07;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBrightBit = 0x08;
constexpr size_t kReadChunkBytes = 64;
constexpr size_t kMaxSequenceBytes = 64;

// Line and block glyphs of code page 437 with the alternate-character-set
// letter that draws them where the locale cannot show Unicode. Double lines
// fall back to single ones; ncurses itself substitutes ASCII look-alikes
// ("+", "|", "-", "#") on a terminal without an alternate character set.
struct AcsGlyph {
  uint8_t cp437;
  char acs;
};
constexpr AcsGlyph kAcsGlyphs[] = {
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'},
    {0xD6, 'l'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'},
    {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'},
    {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xB0, 'h'}, {0xB1, 'a'},
    {0xB2, 'a'}, {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xFE, '~'},
    {0xF9, '~'}, {0xFA, '~'}, {0x07, '~'}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},
    {0x1E, '-'}, {0x1F, '.'}, {0x10, '+'}, {0x11, ','}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'z'},
    {0xF2, 'y'}, {0xE3, '{'}, {0x9C, '}'},
};

char AcsLetterOf(uint8_t cp437) noexcept {
  for (const AcsGlyph& glyph : kAcsGlyphs) {
    if (glyph.cp437 == cp437) return glyph.acs;
  }
  return 0;
}

long MonotonicMs() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// A terminal capability string, or "" when the terminal has none.
std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::string();
  return std::string(value);
}

void WriteAll(int fd, const char* bytes, size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Everything the terminal session holds. The signal handlers read only the
// plain fields (descriptors, termios records and fixed byte strings).
struct Session {
  bool active = false;
  FILE* tty = nullptr;
  int fd = -1;
  SCREEN* screen = nullptr;
  termios found{};    // the terminal as the program found it
  termios program{};  // the terminal as the program runs it
  char leave[kMaxSequenceBytes] = {};  // leaves curses mode on the raw descriptor
  size_t leave_length = 0;
  char enter[kMaxSequenceBytes] = {};  // enters it again after a suspension
  size_t enter_length = 0;
  int wake_pipe[2] = {-1, -1};
  bool utf8 = true;
  bool monochrome = false;
  bool sixteen_colours = false;
  struct sigaction old_winch{};
  struct sigaction old_tstp{};
  struct sigaction old_cont{};
};

Session g_session;
volatile sig_atomic_t g_redraw_wanted = 0;

void WakeUp() noexcept {
  if (g_session.wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_session.wake_pipe[1], &byte, 1);
  }
}

void DrainWakePipe() noexcept {
  char bytes[16];
  while (read(g_session.wake_pipe[0], bytes, sizeof(bytes)) > 0) {
  }
}

// Puts the terminal back as it was found, from any context, a signal
// handler included: only write and tcsetattr.
void RestoreTerminalRaw() noexcept {
  if (!g_session.active) return;
  WriteAll(g_session.fd, g_session.leave, g_session.leave_length);
  tcsetattr(g_session.fd, TCSADRAIN, &g_session.found);
}

void OnWinch(int) noexcept {
  g_redraw_wanted = 1;
  WakeUp();
}

void OnCont(int) noexcept {
  const int saved_errno = errno;
  if (g_session.active) {
    tcsetattr(g_session.fd, TCSADRAIN, &g_session.program);
    WriteAll(g_session.fd, g_session.enter, g_session.enter_length);
  }
  g_redraw_wanted = 1;
  WakeUp();
  errno = saved_errno;
}

// Ctrl+Z: restore the terminal, stop with the default action, and on return
// take the terminal back and ask for a full redraw.
void OnTstp(int) noexcept {
  const int saved_errno = errno;
  RestoreTerminalRaw();
  struct sigaction ours{};
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  OnCont(0);
  errno = saved_errno;
}

void Install(int signal_number, void (*handler)(int), struct sigaction* old) noexcept {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, old);
}

// Puts a saved action back only if ours is still installed.
void Uninstall(int signal_number, void (*handler)(int), const struct sigaction* old) noexcept {
  struct sigaction current{};
  sigaction(signal_number, nullptr, &current);
  if (current.sa_handler == handler) sigaction(signal_number, old, nullptr);
}

TerminalSize QueryTerminalSize() noexcept {
  winsize size{};
  if (ioctl(g_session.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return TerminalSize{size.ws_row, size.ws_col};
  }
  return TerminalSize{LINES, COLS};
}

// Takes a pending resize or return from suspension into curses.
bool TakeRedrawRequest() noexcept {
  if (g_redraw_wanted == 0) return false;
  g_redraw_wanted = 0;
  DrainWakePipe();
  const TerminalSize size = QueryTerminalSize();
  resize_term(size.rows, size.columns);
  clearok(curscr, TRUE);
  // After a suspension the terminal shows the normal cursor whatever curses
  // last set; tell curses so that the next cursor setting is sent.
  curs_set(1);
  return true;
}

// What a wait on the terminal came back with.
enum class WaitEvent { Input, Redraw, Stop, Timeout, Gone };

WaitEvent WaitForTerminal(int timeout_ms) noexcept {
  pollfd fds[3] = {{g_session.fd, POLLIN, 0}, {g_session.wake_pipe[0], POLLIN, 0}, {StopWakeFd(), POLLIN, 0}};
  const nfds_t count = fds[2].fd >= 0 ? 3 : 2;
  if (g_redraw_wanted != 0) return WaitEvent::Redraw;
  const int ready = poll(fds, count, timeout_ms);
  if (ready < 0) return errno == EINTR ? (g_redraw_wanted != 0 ? WaitEvent::Redraw : WaitEvent::Timeout) : WaitEvent::Gone;
  if (ready == 0) return WaitEvent::Timeout;
  if (count == 3 && (fds[2].revents & POLLIN) != 0) return WaitEvent::Stop;
  if ((fds[1].revents & POLLIN) != 0) {
    DrainWakePipe();
    return g_redraw_wanted != 0 ? WaitEvent::Redraw : WaitEvent::Timeout;
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) {
    return WaitEvent::Gone;
  }
  return WaitEvent::Input;
}

// Reads what the terminal has sent into the translator; false when the
// terminal is gone.
bool ReadInput(KeyTranslator* translator) noexcept {
  uint8_t bytes[kReadChunkBytes];
  const ssize_t n = read(g_session.fd, bytes, sizeof(bytes));
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  const auto now = static_cast<uint64_t>(MonotonicMs());
  for (ssize_t i = 0; i < n; ++i) translator->Feed(bytes[i], now);
  return true;
}

// The curses colour pair of a foreground and background (terminal colours).
short PairOf(int foreground, int background) noexcept {
  if (g_session.sixteen_colours) return static_cast<short>(1 + background * 16 + foreground);
  // Eight colours: pair 0 is white on black (assumed default colours), the
  // other 63 pairs are numbered so that it falls out as (7, 0).
  return static_cast<short>(background * 8 + (7 - foreground));
}

void SetUpColours() noexcept {
  g_session.monochrome = !has_colors() || std::getenv("NO_COLOR") != nullptr;
  if (!g_session.monochrome) {
    start_color();
    g_session.monochrome = COLORS < 8;
  }
  if (g_session.monochrome) return;
  g_session.sixteen_colours = COLORS >= 16 && COLOR_PAIRS > 16 * 16;
  if (g_session.sixteen_colours) {
    for (int bg = 0; bg < 16; ++bg) {
      for (int fg = 0; fg < 16; ++fg) init_pair(PairOf(fg, bg), static_cast<short>(fg), static_cast<short>(bg));
    }
  } else {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        if (PairOf(fg, bg) != 0) init_pair(PairOf(fg, bg), static_cast<short>(fg), static_cast<short>(bg));
      }
    }
  }
}

// The curses rendition of one cell.
void MakeCursesCell(Cell cell, bool blink, cchar_t* out) noexcept {
  const uint8_t character = CellCharacter(cell);
  const uint8_t attribute = CellAttribute(cell);
  int foreground = attribute & kFgMask;
  int background = (attribute >> 4) & kBgMask;
  attr_t attrs = A_NORMAL;
  if ((attribute & kBlinkBit) != 0) {
    if (blink) {
      attrs |= A_BLINK;
    } else {
      background |= kBrightBit;
    }
  }
  short pair = 0;
  if (g_session.monochrome) {
    // Mono: light-on-dark shows normal, dark-on-light reverse, bright bold.
    if ((foreground & kBrightBit) != 0) attrs |= A_BOLD;
    if ((background & 0x07) > (foreground & 0x07)) attrs |= A_REVERSE;
  } else {
    foreground = BiosToTerminalColour(foreground);
    background = BiosToTerminalColour(background);
    if (!g_session.sixteen_colours) {
      if ((foreground & kBrightBit) != 0) attrs |= A_BOLD;
      foreground &= 0x07;
      background &= 0x07;
    }
    pair = PairOf(foreground, background);
  }

  wchar_t text[2] = {L' ', L'\0'};
  if (g_session.utf8) {
    text[0] = character == 0 ? L' ' : static_cast<wchar_t>(Cp437Glyph(character));
  } else if (character >= 0x20 && character < 0x7F) {
    text[0] = static_cast<wchar_t>(character);
  } else if (const char letter = AcsLetterOf(character); letter != 0) {
    const chtype drawn = NCURSES_ACS(letter);
    text[0] = static_cast<wchar_t>(drawn & A_CHARTEXT);
    if ((drawn & A_ALTCHARSET) != 0) attrs |= A_ALTCHARSET;
  } else if (character != 0 && character != kBlankCharacter) {
    text[0] = L'?';
  }
  setcchar(out, text, attrs, pair, nullptr);
}

class TerminalPresenter : public Presenter {
 public:
  void Present(const Cell* cells, int rows, int columns, const PresentedCursor& cursor,
               bool blink) noexcept override {
    if (!g_session.active) return;
    if (TakeRedrawRequest() || rows != rows_ || columns != columns_ || blink != blink_) {
      werase(stdscr);
      valid_ = false;
    }
    const int visible_rows = std::min(rows, LINES);
    const int visible_columns = std::min(columns, COLS);
    for (int row = 0; row < visible_rows; ++row) {
      for (int column = 0; column < visible_columns; ++column) {
        const int index = row * columns + column;
        if (valid_ && shown_[index] == cells[index]) continue;
        cchar_t drawn;
        MakeCursesCell(cells[index], blink, &drawn);
        mvwadd_wch(stdscr, row, column, &drawn);
        shown_[index] = cells[index];
      }
    }
    valid_ = true;
    rows_ = rows;
    columns_ = columns;
    blink_ = blink;

    const bool on_screen = cursor.row >= 1 && cursor.row <= visible_rows && cursor.column >= 1 &&
                           cursor.column <= visible_columns;
    if (!on_screen || cursor.look == CursorLook::Hidden) {
      curs_set(0);
    } else {
      wmove(stdscr, cursor.row - 1, cursor.column - 1);
      // A terminal without a "very visible" cursor shows the block as normal.
      if (cursor.look != CursorLook::Block || curs_set(2) == ERR) curs_set(1);
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  void Bell() noexcept override {
    if (g_session.active) beep();
  }

  TerminalSize Size() noexcept override {
    return g_session.active ? QueryTerminalSize() : TerminalSize{};
  }

  bool Monochrome() noexcept override { return g_session.monochrome; }

  void Forget() noexcept { valid_ = false; }

 private:
  Cell shown_[kMaxScreenRows * kScreenColumns] = {};
  bool valid_ = false;
  int rows_ = 0;
  int columns_ = 0;
  bool blink_ = true;
};

class TerminalKeys : public KeySource {
 public:
  bool NextKey(bool wait, KeyWord* word) noexcept override {
    for (;;) {
      if (translator_.Take(word)) return true;
      if (!g_session.active) return false;
      const int pending_ms = translator_.MsUntilTimeout(static_cast<uint64_t>(MonotonicMs()));
      const int timeout_ms = !wait ? 0 : pending_ms;
      switch (WaitForTerminal(timeout_ms)) {
        case WaitEvent::Input:
          if (!ReadInput(&translator_)) return false;
          break;
        case WaitEvent::Redraw:
          PresentScreen();
          break;
        case WaitEvent::Stop:
          ServicePendingStop();
          break;
        case WaitEvent::Gone:
          return false;
        case WaitEvent::Timeout:
          translator_.Tick(static_cast<uint64_t>(MonotonicMs()));
          if (!wait) return translator_.Take(word);
          break;
      }
    }
  }

  void Reset() noexcept { translator_ = KeyTranslator(); }

 private:
  KeyTranslator translator_;
};

TerminalPresenter g_presenter;
TerminalKeys g_keys;

// The size notice: shown, word-wrapped to fit, while the terminal is smaller
// than 80 x 25. True once it is large enough; false when the user pressed Esc
// or the terminal went away.
bool WaitForLargeEnoughTerminal() noexcept {
  KeyTranslator translator;
  for (;;) {
    TakeRedrawRequest();
    const TerminalSize size = QueryTerminalSize();
    if (size.rows >= kMinRows && size.columns >= kMinColumns) return true;
    const char* times = g_session.utf8 ? " \xC3\x97 " : " x ";
    const std::string notice = std::string("This program needs a terminal of at least 80") + times +
                               "25; this one is " + std::to_string(size.columns) + times +
                               std::to_string(size.rows) + ". Enlarge it, or press Esc to quit.";
    werase(stdscr);
    int row = 0;
    std::string line;
    size_t line_width = 0;
    size_t start = 0;
    // Wrap at spaces; a word longer than the line is cut.
    while (start <= notice.size() && row < size.rows) {
      size_t end = notice.find(' ', start);
      if (end == std::string::npos) end = notice.size();
      const std::string word = notice.substr(start, end - start);
      size_t word_width = 0;
      for (char c : word) word_width += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
      if (line_width > 0 && line_width + 1 + word_width > static_cast<size_t>(size.columns)) {
        mvwaddnstr(stdscr, row++, 0, line.c_str(), -1);
        line.clear();
        line_width = 0;
      }
      if (line_width > 0) {
        line += ' ';
        ++line_width;
      }
      line += word;
      line_width += word_width;
      start = end + 1;
    }
    if (row < size.rows && !line.empty()) mvwaddnstr(stdscr, row, 0, line.c_str(), size.columns);
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();

    const int pending = translator.MsUntilTimeout(static_cast<uint64_t>(MonotonicMs()));
    switch (WaitForTerminal(pending)) {
      case WaitEvent::Input:
        if (!ReadInput(&translator)) return false;
        break;
      case WaitEvent::Gone: return false;
      case WaitEvent::Stop: ServicePendingStop(); break;
      default: break;
    }
    translator.Tick(static_cast<uint64_t>(MonotonicMs()));
    KeyWord word = 0;
    while (translator.Take(&word)) {
      if (word == kKeyEsc) return false;
    }
  }
}

void StoreSequence(const std::string& text, char* out, size_t* length) noexcept {
  *length = std::min(text.size(), kMaxSequenceBytes);
  std::memcpy(out, text.data(), *length);
}

void CloseSession() noexcept {
  Uninstall(SIGWINCH, OnWinch, &g_session.old_winch);
  Uninstall(SIGTSTP, OnTstp, &g_session.old_tstp);
  Uninstall(SIGCONT, OnCont, &g_session.old_cont);
  if (g_session.screen != nullptr) {
    endwin();
    delscreen(g_session.screen);
    g_session.screen = nullptr;
  }
  if (g_session.active) tcsetattr(g_session.fd, TCSADRAIN, &g_session.found);
  g_session.active = false;
  if (g_session.tty != nullptr) std::fclose(g_session.tty);
  g_session.tty = nullptr;
  g_session.fd = -1;
  for (int& fd : g_session.wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  SetTerminalRestoreHook(nullptr);
}

void RestoreHook() { RestoreTerminalRaw(); }

bool TermUsable() noexcept {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

TerminalStart StartTerminal() noexcept {
  if (g_session.active) return TerminalStart::Started;
  if (!TermUsable()) return TerminalStart::NoTerminal;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TerminalStart::NoTerminal;
  FILE* tty = fdopen(fd, "r+");
  if (tty == nullptr) {
    close(fd);
    return TerminalStart::NoTerminal;
  }
  if (tcgetattr(fd, &g_session.found) != 0 || pipe2(g_session.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fclose(tty);
    return TerminalStart::NoTerminal;
  }
  g_session.tty = tty;
  g_session.fd = fd;

  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  g_session.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  // Our handlers go in before curses starts, so that curses keeps its own
  // out of the way. It would also catch SIGINT and SIGTERM to end the
  // program itself; those belong to the program's own stop handling, so
  // while curses starts they are set aside where nobody handles them yet.
  Install(SIGWINCH, OnWinch, &g_session.old_winch);
  Install(SIGTSTP, OnTstp, &g_session.old_tstp);
  Install(SIGCONT, OnCont, &g_session.old_cont);
  struct sigaction saved_int{};
  struct sigaction saved_term{};
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, nullptr, &saved_int);
  sigaction(SIGTERM, nullptr, &saved_term);
  if (saved_int.sa_handler == SIG_DFL) sigaction(SIGINT, &ignore, nullptr);
  if (saved_term.sa_handler == SIG_DFL) sigaction(SIGTERM, &ignore, nullptr);
  g_session.screen = newterm(nullptr, tty, tty);
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGTERM, &saved_term, nullptr);
  if (g_session.screen == nullptr) {
    CloseSession();
    return TerminalStart::NoTerminal;
  }
  set_term(g_session.screen);
  g_session.active = true;
  SetTerminalRestoreHook(RestoreHook);

  cbreak();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  // Ctrl+C, Ctrl+\, Ctrl+S, Ctrl+Q and Ctrl+V are keys for the program;
  // Ctrl+Z still suspends it.
  termios mode{};
  tcgetattr(fd, &mode);
  mode.c_cc[VINTR] = _POSIX_VDISABLE;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  mode.c_lflag &= static_cast<tcflag_t>(~IEXTEN);
  tcsetattr(fd, TCSADRAIN, &mode);
  def_prog_mode();
  g_session.program = mode;
  StoreSequence(Capability("sgr0") + Capability("cnorm") + Capability("rmcup"), g_session.leave,
                &g_session.leave_length);
  StoreSequence(Capability("smcup"), g_session.enter, &g_session.enter_length);
  SetUpColours();

  if (!WaitForLargeEnoughTerminal()) {
    CloseSession();
    return TerminalStart::Quit;
  }
  g_presenter.Forget();
  g_keys.Reset();
  SetPresenter(&g_presenter);
  SetKeySource(&g_keys);
  ReinitVideo();
  return TerminalStart::Started;
}

void StopTerminal() noexcept {
  if (!g_session.active) return;
  PresentScreen();
  SetPresenter(nullptr);
  SetKeySource(nullptr);
  CloseSession();
}

}  // namespace host
