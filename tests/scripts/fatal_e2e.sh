#!/usr/bin/env bash
# Fatal conditions in the started program, in a real terminal (tmux 80 x 25):
# a range check error, a division by zero and a failed close of a registered
# file each show the fatal-error window, wait for one key and end with exit
# code 1; a heap overflow takes the standard termination (one line on
# standard error, exit code 203, no window). After each the terminal is as
# it was found and no work directory is left.
#
# usage: fatal_e2e.sh BUILD_DIR [FIXTURES_DIR]     (exit 77: skipped)
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v tmux >/dev/null; then
  echo "skipped: tmux is not installed"
  exit 77
fi
tool=$build/tests/fatal-e2e-tool
[ -x "$tool" ] || { echo "FAIL: $tool is not built"; exit 1; }

scratch=$(mktemp -d /tmp/vfatal.XXXXXX)
sock=vorn-fatal-$$
source "$here/e2e_lib.bash"
mkdir -p "$scratch/run"

# row_is NAME ROW PATTERN WHAT: screen row ROW (1-based) matches PATTERN.
row_is() {
  local line
  line=$(screen_of "$1" | sed -n "${2}p")
  if [[ $line =~ $3 ]]; then pass "$4"; else fail "$4: row $2 is '$line'"; fi
}

# window NAME WHAT TITLE SOURCE CODE DESCRIPTION ACTION: the window of one
# report; ACTION empty means the 9-row window without an action line.
window() {
  local name=$1 what=$2 title=$3 source=$4 code=$5 text=$6 action=$7
  expect_screen "$name" "Any Key Continues" "$what: the window is shown"
  sleep 0.3
  [ -s "$scratch/$name.rc" ] && fail "$what: the program ended without waiting for a key"
  row_is "$name" 10 "^ *┌─+ $title ─+┐ *$" "$what: title on row 10"
  row_is "$name" 12 "│ Error Source      :  $source +│" "$what: source"
  row_is "$name" 13 "│ Error Code        :  $code +│" "$what: code"
  row_is "$name" 14 "│ Error Description :  $text +│" "$what: description"
  if [ -n "$action" ]; then
    row_is "$name" 16 "│ Action To Take    :  $action +│" "$what: action"
    row_is "$name" 18 "│ +Any Key Continues" "$what: the button inside the window"
    row_is "$name" 20 "^ *└─+┘ *$" "$what: 11 rows"
  else
    row_is "$name" 16 "^ *│ +│ *$" "$what: no action line"
    row_is "$name" 18 "^ *└─+Any Key Continues.─+┘ *$" "$what: 9 rows, the button on the bottom border"
  fi
}

start range 80 25 "$scratch/run" -- "$tool" range
window range "range check" "Memory Error" "[0-9A-F]{4}:[0-9A-F]{4}" '201 - \$00C9' "Range check error" ""
T send-keys -t range x
finish range 1 "range check: one key"

start divide 80 25 "$scratch/run" -- "$tool" divide
window divide "division by zero" "Unrecoverable Error" "[0-9A-F]{4}:[0-9A-F]{4}" '200 - \$00C8' "Division by zero" ""
T send-keys -t divide Enter
finish divide 1 "division by zero: one key"

start close 80 25 "$scratch/run" -- "$tool" close
window close "failed close" "Unrecoverable Error" "Closefile - DATA.TMP" '6 - \$0006' "Invalid file handle" \
  "Print Screen And Notify MORVEX"
T send-keys -t close Space
finish close 1 "failed close: one key"

if [ "$("$tool" --address-sanitized)" = yes ]; then
  # The address sanitizer's allocator ends the program itself when a throwing
  # allocation fails, so the heap overflow is shown by the plain build only.
  echo "skip: heap overflow: not shown under the address sanitizer"
else
  start heap 80 25 "$scratch/run" -- bash -c "exec '$tool' heap 2>'$scratch/heap.err'"
  finish heap 203 "heap overflow: standard termination"
  if [ "$(cat "$scratch/heap.err")" == "vorn-update: run-time error 203 at 0000:0000" ]; then
    pass "heap overflow: the standard message"
  else
    fail "heap overflow: standard error holds '$(cat "$scratch/heap.err")'"
  fi
fi

echo "$failures failures"
[ $failures = 0 ]
