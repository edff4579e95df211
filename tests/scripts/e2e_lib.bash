# Helpers for the end-to-end scripts that run the installer in tmux. Source
# it after setting $scratch (a fresh directory) and $sock (a unique tmux
# socket name); TMPDIR is set to $scratch/tmp, which must be empty after
# every run. Every wait is bounded.

T() { tmux -L "$sock" -f /dev/null "$@"; }
e2e_cleanup() {
  T kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
  rm -rf "$scratch"
}
trap e2e_cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"

# start NAME COLS ROWS DIR ENV... -- PROGRAM ARGS: runs PROGRAM in DIR in a
# new pane; its exit code goes to $scratch/NAME.rc, its pid to
# $scratch/NAME.pid (it is exec'd by that shell), everything it writes to
# the terminal to $scratch/NAME.log, and "AFTER-RUN" is printed once it
# ended. The shell then stays, so the pane can be inspected (tmux may drop
# what a dying pane wrote last).
start() {
  local name=$1 cols=$2 rows=$3 dir=$4
  shift 4
  local envs=()
  while [ "$1" != "--" ]; do
    envs+=("$1")
    shift
  done
  shift
  rm -f "$scratch/$name.rc" "$scratch/$name.pid" "$scratch/$name.log"
  {
    echo "sleep 0.3"
    printf 'cd %q || exit 1\n' "$dir"
    printf '(echo $BASHPID > %q; exec env -u VORN TERM=xterm-256color' "$scratch/$name.pid"
    printf ' %q' "${envs[@]}" "$@"
    printf ')\n'
    printf 'echo $? > %q\n' "$scratch/$name.rc"
    echo "printf 'AFTER-RUN\\n'"
    echo "sleep 600"
  } > "$scratch/$name.run"
  # A session that outlives the runs keeps the tmux server up: the server
  # ends with its last session, and a new session started while it is going
  # down fails ("server exited unexpectedly").
  T has-session -t e2e-keep 2>/dev/null || T new-session -d -s e2e-keep -x 20 -y 5 "sleep 3600"
  T new-session -d -s "$name" -x "$cols" -y "$rows" "bash '$scratch/$name.run'"
  T pipe-pane -t "$name" -o "cat >> '$scratch/$name.log'"
}

screen_of() { T capture-pane -p -t "$1" 2>/dev/null; }

# wait_screen NAME TEXT [SECONDS]: true once TEXT is on the pane.
wait_screen() {
  local deadline=$((SECONDS + ${3:-30}))
  while [ $SECONDS -lt "$deadline" ]; do
    if screen_of "$1" | grep -qF -- "$2"; then return 0; fi
    sleep 0.05
  done
  echo "--- screen of $1:"
  screen_of "$1"
  return 1
}

expect_screen() {  # NAME TEXT WHAT
  if wait_screen "$1" "$2" 30; then pass "$3"; else fail "$3: \"$2\" not shown"; fi
}

# wait_rc NAME [SECONDS]: prints the run's exit code, or "timeout".
wait_rc() {
  local deadline=$((SECONDS + ${2:-60}))
  while [ $SECONDS -lt "$deadline" ]; do
    if [ -s "$scratch/$1.rc" ]; then
      cat "$scratch/$1.rc"
      return
    fi
    sleep 0.1
  done
  echo timeout
}

# finish NAME EXPECTED_RC WHAT: checks the exit code, that the terminal was
# left as found (alternate screen left, cursor visible, no attributes left
# set) and that the run's work directory is gone; then closes the pane.
finish() {
  local name=$1 want=$2 what=$3 rc
  rc=$(wait_rc "$name")
  if [ "$rc" != "$want" ]; then fail "$what: exit code $rc, want $want"; else pass "$what: exit code $rc"; fi
  if wait_screen "$name" AFTER-RUN 30 >/dev/null; then
    local state line
    state=$(T display -p -t "$name" '#{alternate_on} #{cursor_flag}')
    line=$(T capture-pane -p -e -t "$name" | grep -F AFTER-RUN)
    if [ "$state" != "0 1" ] || [ "$line" != "AFTER-RUN" ]; then
      fail "$what: terminal not restored (alternate screen, cursor: $state; line: $(printf '%q' "$line"))"
    else
      pass "$what: terminal restored"
    fi
  else
    fail "$what: the shell did not come back"
  fi
  if [ -n "$(ls -A "$TMPDIR")" ]; then
    fail "$what: work directory left behind: $(ls -A "$TMPDIR")"
    rm -rf "${TMPDIR:?}"/*
  fi
  T kill-session -t "$name" >/dev/null 2>&1
}

# A directory for scratch files whose upper-cased path does not contain
# "READ", so that only the names the tests choose decide.
fresh_scratch() {
  local dir
  for _ in 1 2 3 4 5; do
    dir=$(mktemp -d "/tmp/${1}.XXXXXX")
    case ${dir^^} in
      *READ*) rm -rf "$dir" ;;
      *) echo "$dir"; return ;;
    esac
  done
  return 1
}
