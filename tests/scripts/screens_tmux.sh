#!/usr/bin/env bash
# The installer's screens in a real terminal: runs vorn-screens in an 80 x 25
# tmux pane (TERM=xterm-256color, UTF-8), steps through its seven screens with
# a key each, and reads the pane back: glyphs from capture-pane -p, colours
# from the SGR sequences of capture-pane -e. Ends by checking that the
# program exits 0 and leaves the terminal as it found it.
#
# Arguments: BUILD_DIR FIXTURES_DIR. Exit 77 when tmux or perl is missing.
set -u

build_dir=${1:?usage: screens_tmux.sh BUILD_DIR FIXTURES_DIR}
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
command -v perl >/dev/null 2>&1 || { echo "perl not installed: skipped"; exit 77; }
bin=$build_dir/vorn-screens
[ -x "$bin" ] || { echo "FAIL: $bin not built"; exit 1; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
socket=vorn-screens-$$
work=$(mktemp -d)
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
socket_path=""
cleanup() {
  tmx kill-server >/dev/null 2>&1
  # The server leaves its socket file behind.
  [ -n "$socket_path" ] && rm -f "$socket_path"
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Reads a capture-pane -e dump on stdin. "text ROW COL LEN" prints LEN cells
# of plain text from (ROW, COL); "cell ROW COL" prints the cell's character
# and its rendition as "fg=N bg=N" (terminal colour numbers, "d" for the
# default) followed by " blink" when it blinks.
cat >"$work/cells.pl" <<'PERL'
use strict; use warnings;
my ($mode, $row, $col, $len) = @ARGV;
my (%st, @grid);
sub reset_state { %st = (fg => 'd', bg => 'd', blink => 0) }
sub apply {
  my @p = split /;/, $_[0];
  @p = (0) unless @p;
  while (@p) {
    my $n = shift @p; $n = 0 if $n eq '';
    if ($n == 0) { reset_state() }
    elsif ($n == 5) { $st{blink} = 1 } elsif ($n == 25) { $st{blink} = 0 }
    elsif ($n >= 30 && $n <= 37) { $st{fg} = $n - 30 } elsif ($n >= 90 && $n <= 97) { $st{fg} = $n - 82 }
    elsif ($n >= 40 && $n <= 47) { $st{bg} = $n - 40 } elsif ($n >= 100 && $n <= 107) { $st{bg} = $n - 92 }
    elsif ($n == 39) { $st{fg} = 'd' } elsif ($n == 49) { $st{bg} = 'd' }
    elsif (($n == 38 || $n == 48) && @p >= 2 && $p[0] == 5) { shift @p; $st{$n == 38 ? 'fg' : 'bg'} = shift @p }
  }
}
reset_state();
while (my $line = <STDIN>) {
  chomp $line;
  my @cells;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) { apply($1) }
    elsif ($line =~ s/^\e[^A-Za-z]*[A-Za-z]//) { }
    else {
      my $ch = substr($line, 0, 1, '');
      push @cells, [$ch, "fg=$st{fg} bg=$st{bg}" . ($st{blink} ? ' blink' : '')];
    }
  }
  push @grid, \@cells;
}
my $cells = $grid[$row - 1] || [];
if ($mode eq 'text') {
  print join('', map { defined $cells->[$_] ? $cells->[$_][0] : ' ' } ($col - 1) .. ($col + $len - 2)), "\n";
} else {
  my $c = $cells->[$col - 1];
  print defined $c ? "$c->[0] $c->[1]\n" : "  fg=d bg=d\n";
}
PERL

capture() { tmx capture-pane -p -e -t screens >"$work/pane" 2>/dev/null; }
text_at() { perl -CSD "$work/cells.pl" text "$@" <"$work/pane"; }
cell_at() { perl -CSD "$work/cells.pl" cell "$@" <"$work/pane"; }

# Polls the pane (every 0.1 s, up to about 30 s on a loaded machine) until ROW, COL holds TEXT; with a
# fourth argument the first cell must also have that rendition. The last
# capture stays in $work/pane for the checks that follow.
wait_for() {
  local row=$1 col=$2 want=$3 rendition=${4:-} i
  for ((i = 0; i < 300; i++)); do
    capture
    if [ "$(text_at "$row" "$col" "${#want}")" = "$want" ] &&
       { [ -z "$rendition" ] || [ "$(cell_at "$row" "$col")" = "${want:0:1} $rendition" ]; }; then
      return 0
    fi
    sleep 0.1
  done
  fail "timed out waiting for '$want' ${rendition:+($rendition) }at $row,$col; pane:"
  perl -pe 's/\e\[[0-9;]*m//g' "$work/pane"
  return 1
}

expect_text() {  # ROW COL TEXT WHAT
  local got
  got=$(text_at "$1" "$2" "${#3}")
  [ "$got" = "$3" ] || fail "$4: at $1,$2 want '$3', got '$got'"
}
expect_cell() {  # ROW COL "CHAR RENDITION" WHAT
  local got
  got=$(cell_at "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: cell $1,$2 want '$3', got '$got'"
}
expect_bg() {  # ROW COL BG WHAT
  local got
  got=$(cell_at "$1" "$2")
  case $got in *" bg=$3"*) ;; *) fail "$4: cell $1,$2 want bg=$3, got '$got'" ;; esac
}
next_screen() { tmx send-keys -t screens Space; }
repeat() { local s="" i; for ((i = 0; i < $2; i++)); do s+=$1; done; printf '%s' "$s"; }

# Colours as the pane shows them, for the light-grey scheme: the BIOS
# colours map to terminal colours (grey 7 -> 7, dark grey 8 -> 8, white
# 15 -> 15, cyan 3 -> 6, yellow 14 -> 11, light cyan 11 -> 14).
body="fg=8 bg=7"       # window text and fill (78h)
emphasis="fg=0 bg=7"   # "~" words, entry line, bar (70h)
title="fg=15 bg=7"     # titles on borders (7Fh)
status="fg=11 bg=7"    # status text, confirmed path, dialog title (7Eh)

# Without a terminal the viewer says so and ends with exit code 1.
TERM=dumb "$bin" </dev/null >/dev/null 2>"$work/err"
rc=$?
[ "$rc" = 1 ] || fail "no terminal: exit code $rc, want 1"
grep -q "needs an interactive terminal" "$work/err" || fail "no terminal: message missing: $(cat "$work/err")"

tmx -u new-session -d -x 80 -y 25 -s screens \
  "TERM=xterm-256color '$bin'; echo \"vorn-screens exit=\$?\"; sleep 60" ||
  { echo "FAIL: cannot start tmux"; exit 1; }
socket_path=$(tmx display -p '#{socket_path}')

# 1. The background: character 177 over the whole screen in 07h.
if wait_for 25 1 "$(repeat ▒ 80)"; then
  expect_text 1 1 "$(repeat ▒ 80)" "background, top row"
  expect_cell 13 40 "▒ fg=7 bg=0" "background colour"
fi

# 2. The main window: outer box over the screen, inner box rows 2-24,
# the title centred on the top row, the ten introduction lines.
next_screen
if wait_for 12 5 "NEWFOR.3xx files and all documentation files when finished."; then
  expect_text 1 1 "┌$(repeat ─ 26) VORN Disk Update Program $(repeat ─ 26)┐" "title centred on the top row"
  expect_text 2 1 "│ ┌$(repeat ─ 74)┐ │" "inner box top"
  expect_text 24 1 "│ └$(repeat ─ 74)┘ │" "inner box bottom"
  expect_text 25 1 "└$(repeat ─ 78)┘" "outer box bottom"
  expect_text 4 1 "│ │ This program will install the new VORN snippets for May, 1997. You       │ │" "introduction line 1"
  expect_text 10 5 "MUST be VORN verison 3.x  files.  If not,  you will have to  convert the" "introduction line 7"
  expect_cell 1 30 "O $title" "title colour"
  expect_cell 1 1 "┌ $title" "outer box raised: lit top-left"
  expect_cell 1 80 "┐ fg=0 bg=7" "outer box raised: dark top-right"
  expect_cell 2 3 "┌ fg=0 bg=7" "inner box sunken: dark top-left"
  expect_cell 4 39 "V $emphasis" "marked word"
  expect_cell 4 44 "s $body" "unmarked text"
fi

# 3. The status box: rows 10-12 centred, its text blinking, shadow right
# and below.
next_screen
if wait_for 11 32 ".. Finding VORN path " "$status blink"; then
  expect_text 10 30 "┌$(repeat ─ 23)┐" "status box top"
  expect_text 12 30 "└$(repeat ─ 23)┘" "status box bottom"
  expect_bg 11 55 0 "status box shadow right"
  expect_bg 13 32 0 "status box shadow below"
  expect_bg 10 55 7 "status box shadow starts one row down"
  expect_bg 11 29 7 "status box: nothing left of it"
fi

# 4. The path dialog, the installer's own: rows 14-16, columns 9-73, title
# centred, the path in the field colour, the cursor shown at the field's
# first cell (the first key typed replaces the path), shadow left and below.
next_screen
if wait_for 15 12 "VORN Files Path : /home/user/vorn"; then
  expect_text 14 9 "┌$(repeat ─ 25) Update VORN $(repeat ─ 25)┐" "dialog title centred"
  expect_cell 14 36 "U $status" "dialog title colour"
  expect_cell 15 13 "O $body" "prompt colour"
  expect_cell 15 30 "/ fg=15 bg=6" "field colour"
  expect_bg 15 72 6 "field reaches the frame"
  expect_bg 16 7 0 "dialog shadow left"
  expect_bg 17 72 0 "dialog shadow below"
  state=$(tmx display -p -t screens '#{cursor_flag} #{cursor_x},#{cursor_y}')
  [ "$state" = "1 29,14" ] || fail "dialog cursor: want visible at column 30 of row 15, got '$state'"
fi

# 5. The progress window: rows 15-19, columns 5-72, bar at half with its
# scale, the path line on row 22. Enter ends the path input.
tmx send-keys -t screens Enter
if wait_for 18 7 "0%$(repeat . 29)50%$(repeat . 26)100%"; then
  expect_text 15 5 "┌$(repeat ─ 21) Update VORN : VORN0597 $(repeat ─ 21)┐" "progress title centred"
  expect_text 16 7 "53  STRINGS.VRN Fast case-insensitive search in a teTime : 0:05" "entry line and time"
  expect_text 17 7 "$(repeat ▒ 32)$(repeat █ 32)" "bar at 53 of 106"
  expect_text 19 5 "└$(repeat ─ 66)┘" "progress box bottom"
  expect_cell 15 5 "┌ $title" "progress box raised"
  expect_cell 17 7 "▒ $emphasis" "bar colour"
  expect_cell 17 39 "█ $title" "rest of the bar"
  expect_bg 16 73 0 "progress shadow right"
  expect_bg 20 7 0 "progress shadow below"
  expect_text 22 27 "VORN Path : /home/user/vorn" "path line"
  expect_cell 22 39 "/ $status" "path colour"
fi

# 6. The message box: a raised button at the middle row, its text blinking.
next_screen
if wait_for 13 23 "ERROR : VORN0597.VRN file not found !!" "fg=8 bg=6 blink"; then
  expect_text 12 21 "┌$(repeat ─ 40)┐" "message box top"
  expect_cell 12 21 "┌ fg=15 bg=6" "message box raised"
  expect_cell 14 60 "─ fg=0 bg=6" "message box dark bottom edge"
fi

# 7. The fatal-error window: blinking off, so bit 7 is a bright background;
# two flat buttons with half-block shadows.
next_screen
if wait_for 18 30 "Retry▀    Abort▀"; then
  expect_text 10 8 "┌$(repeat ─ 25) Disk Error $(repeat ─ 25)┐" "fatal title centred"
  expect_text 19 31 "▄▄▄▄▄     ▄▄▄▄▄" "button shadows"
  expect_cell 13 30 "  fg=8 bg=14" "bright background, no blink"
  expect_cell 12 10 "E fg=3 bg=14" "label colour"
  expect_cell 18 30 "R fg=15 bg=7" "hot letter"
  expect_bg 21 9 0 "fatal shadow below"
fi

# The last key ends the program: exit code 0, the normal screen back, the
# cursor shown, nothing of the screens left, no colour on the shell's lines.
next_screen
if wait_for 1 1 "vorn-screens exit="; then
  expect_text 1 1 "vorn-screens exit=0" "exit code"
  state=$(tmx display -p -t screens '#{alternate_on} #{cursor_flag}')
  [ "$state" = "0 1" ] || fail "terminal not restored: alternate_on cursor_flag = '$state'"
  grep -q "VORN" "$work/pane" && fail "screen contents left on the normal screen"
  grep -q $'\e\\[' "$work/pane" && fail "leftover attributes: $(cat -v "$work/pane" | head -3)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all screen checks passed"
exit 0
