#!/usr/bin/env bash
# End-to-end runs of the installer in a real terminal: tmux panes of 80 x 25
# (and 70 x 20), TERM=xterm-256color, on scratch copies of the demo
# collection and, when the shared fixtures are there, of the sample
# collection with its packet. Each run's exit code is written to a file by
# the shell that runs it; every wait is bounded.
#
# usage: update_e2e.sh BUILD_DIR [FIXTURES_DIR]     (exit 77: skipped)
set -u
build=$(cd "$1" && pwd)
fixtures=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

for tool in tmux python3 setsid; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

vrn=$build/vrn
scratch=$(mktemp -d /tmp/ve2e.XXXXXX)
sock=vorn-e2e-$$
# shellcheck source=e2e_lib.bash
. "$here/e2e_lib.bash"

sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

# The packets and installers.
bash "$source_dir/demo/make-demo-data.sh" "$vrn" "$scratch/demo" >/dev/null || {
  echo "FAIL: the demo data could not be made"
  exit 1
}
"$vrn" installer "$scratch/demo/PACKET.VRN" -o "$scratch/installer-demo" >/dev/null || exit 1
have_fixtures=0
if [ -n "$fixtures" ] && [ -f "$fixtures/packet/SAMPLE.VRN" ]; then
  have_fixtures=1
  "$vrn" installer "$fixtures/packet/SAMPLE.VRN" -o "$scratch/installer-sample" >/dev/null || exit 1
else
  echo "note: no shared fixtures; the sample-collection runs are skipped"
fi

# A packet whose 10th entry has one byte of its body changed.
python3 - "$vrn" "$scratch/demo/PACKET.VRN" "$scratch/DAMAGED.VRN" <<'EOF'
import json, subprocess, sys
vrn, source, target = sys.argv[1:4]
entry = json.loads(subprocess.run([vrn, "list", "--json", source], check=True, capture_output=True).stdout)["entries"][9]
data = bytearray(open(source, "rb").read())
data[entry["dataOffset"] + entry["packedSize"] // 2] ^= 0x5A
open(target, "wb").write(data)
EOF
"$vrn" installer "$scratch/DAMAGED.VRN" -o "$scratch/installer-damaged" >/dev/null || exit 1

# copy_collection NAME SOURCE: a writable scratch copy; prints its path.
copy_collection() {
  local dir=$scratch/runs/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "$2" "$dir/coll"
  chmod -R u+w "$dir/coll"
  echo "$dir/coll"
}

# What the program wrote to the terminal, without the control sequences.
log_text() { sed -E 's/\x1b\[[0-9;?]*[ -/]*[@-~]//g; s/\x1b[()][0-9A-Za-z]//g; s/\x1b[=>]//g' "$scratch/$1.log"; }

expect_log() {  # NAME PATTERN WHAT: the pattern was drawn at some moment
  if log_text "$1" | grep -aqE -- "$2"; then pass "$3"; else fail "$3: /$2/ never drawn"; fi
}

# --- A full run in the collection's own directory, then a second one -------
full_run() {  # LABEL INSTALLER SOURCE
  local label=$1 installer=$2 coll before
  coll=$(copy_collection "$label" "$3")
  start "$label" 80 25 "$coll" -- "$installer"
  expect_screen "$label" "VORN Disk Update Program" "$label: the title"
  expect_screen "$label" "This program will install the new VORN snippets for May, 1997." "$label: the introduction"
  expect_screen "$label" "VORN Files Path : $coll/" "$label: the current directory is offered"
  expect_log "$label" "Finding VORN path" "$label: the status box"
  T send-keys -t "$label" Enter
  finish "$label" 0 "$label: Enter runs the update"
  expect_log "$label" "Update VORN : VORN9705" "$label: the progress window"
  expect_log "$label" "[0-9]+ +[A-Z]+\.VRN [A-Za-z]" "$label: the entry lines"
  expect_log "$label" "0%\.+50%\.+100%" "$label: the bar's scale"
  expect_log "$label" "Time : [0-9]{2}:[0-9]{2}" "$label: the elapsed time"
  before=$(sums "$coll")
  start "$label-again" 80 25 "$coll" -- "$installer"
  expect_screen "$label-again" "VORN Files Path : $coll/" "$label: second run offers the directory"
  T send-keys -t "$label-again" Enter
  finish "$label-again" 0 "$label: second run"
  if [ "$before" == "$(sums "$coll")" ]; then pass "$label: second run changes no byte"; else fail "$label: second run changed the collection"; fi
  FULL_RUN_DIR=$coll
}

full_run demo "$scratch/installer-demo" "$scratch/demo/collection"
coll=$FULL_RUN_DIR
if "$vrn" test "$coll"/*.VRN >/dev/null 2>&1 && [ -f "$coll/TIMING.VRN" ] && [ -f "$coll/KEYBOARD.VRN" ] &&
  ! "$vrn" list "$coll/SORTING.VRN" | grep -q EE2ECC1E; then
  pass "demo: archives sound, new archives made, obsolete snippet gone"
else
  fail "demo: the collection is not as expected"
fi

if [ $have_fixtures = 1 ]; then
  full_run sample "$scratch/installer-sample" "$fixtures/collection"
  if python3 "$here/compare_collection.py" "$vrn" "$FULL_RUN_DIR" "$fixtures/collection-expected.json"; then
    pass "sample: the collection is exactly as expected"
  else
    fail "sample: the collection differs from collection-expected.json"
  fi
fi

# --- The suggestion: VORN names the collection; Esc at the prompt ---------
coll=$(copy_collection vorn "$scratch/demo/collection")
mkdir -p "$scratch/runs/vorn/elsewhere"
before=$(sums "$coll")
start vorn 80 25 "$scratch/runs/vorn/elsewhere" "VORN=$coll" -- "$scratch/installer-demo"
expect_screen vorn "VORN Files Path : $coll/" "VORN: its directory is offered"
T send-keys -t vorn Escape
finish vorn 0 "VORN: Esc at the prompt"
if [ "$before" == "$(sums "$coll")" ]; then pass "VORN: Esc changes nothing"; else fail "VORN: Esc changed the collection"; fi

# --- The suggestion: found along PATH; a directory that does not exist ----
coll=$(copy_collection path "$scratch/demo/collection")
mkdir -p "$scratch/runs/path/elsewhere"
before=$(sums "$coll")
start path 80 25 "$scratch/runs/path/elsewhere" "PATH=$coll:$PATH" -- "$scratch/installer-demo"
expect_screen path "VORN Files Path : $coll/" "PATH: the directory found along PATH is offered"
T send-keys -t path -l "$scratch/no/such/dir"
T send-keys -t path Enter
finish path 0 "PATH: a directory that does not exist"
if [ "$before" == "$(sums "$coll")" ]; then pass "PATH: nothing changed"; else fail "PATH: the collection changed"; fi

# --- Esc during the install loop ------------------------------------------
if [ $have_fixtures = 1 ]; then
  coll=$(copy_collection esc "$fixtures/collection")
  start esc 80 25 "$coll" -- "$scratch/installer-sample"
  expect_screen esc "VORN Files Path : $coll/" "Esc in the loop: prompt"
  T send-keys -t esc Enter
  T send-keys -t esc Escape
  finish esc 0 "Esc in the loop"
  installed=$(for f in "$coll"/*.VRN; do "$vrn" list --json "$f"; done |
    python3 -c 'import json,sys; d=sys.stdin.read(); dec=json.JSONDecoder(); i=0; t=0
while i < len(d):
    if d[i].isspace(): i += 1; continue
    o, i = dec.raw_decode(d, i); t += len(o["entries"])
print(t)')
  complete=$(python3 -c 'import json,sys; print(sum(a.get("entryCount", 0) for a in json.load(open(sys.argv[1]))["archives"].values()))' \
    "$fixtures/collection-expected.json")
  if "$vrn" test "$coll"/*.VRN >/dev/null 2>&1 && [ ! -e "$coll/CMDLINE.VRN" ] && [ "$installed" -lt "$complete" ]; then
    pass "Esc in the loop: stopped early ($installed entries) with every archive sound, after the removal"
  else
    fail "Esc in the loop: $installed entries, or an archive fails vrn test, or the removal did not run"
  fi
  # The rest of the update then brings the collection to the expected state.
  (cd "$coll" && "$scratch/installer-sample" --batch . >/dev/null 2>&1)
  if python3 "$here/compare_collection.py" "$vrn" "$coll" "$fixtures/collection-expected.json" >/dev/null; then
    pass "Esc in the loop: a later run completes the update"
  else
    fail "Esc in the loop: a later run does not reach the expected state"
  fi
fi

# --- A damaged packet -----------------------------------------------------
coll=$(copy_collection damaged "$scratch/demo/collection")
before=$(sums "$coll")
start damaged 80 25 "$coll" -- "$scratch/installer-damaged"
expect_screen damaged "ERROR : VORN file. Bad CRC, file is probably corrupted" "damaged packet: the message"
T send-keys -t damaged Space
finish damaged 1 "damaged packet"
if [ "$before" == "$(sums "$coll")" ]; then pass "damaged packet: nothing changed"; else fail "damaged packet: the collection changed"; fi
if log_text damaged | grep -aqF "This program will install"; then
  fail "damaged packet: the introduction was shown before the check"
fi

# --- No terminal ------------------------------------------------------------
coll=$(copy_collection noterm "$scratch/demo/collection")
before=$(sums "$coll")
want="vorn-update: this program needs an interactive terminal of at least 80 × 25; use --batch to run without one"
check_no_terminal() {  # WHAT COMMAND...
  local what=$1 rc err
  shift
  err=$(cd "$coll" && "$@" 2>&1 </dev/null >/dev/null)
  rc=$?
  if [ $rc = 1 ] && [ "$err" == "$want" ]; then pass "$what"; else fail "$what: exit code $rc, stderr: $err"; fi
}
check_no_terminal "TERM=dumb" env -u VORN TERM=dumb "$scratch/installer-demo"
check_no_terminal "TERM unset" env -u VORN -u TERM "$scratch/installer-demo"
check_no_terminal "no controlling terminal" setsid -w env -u VORN TERM=xterm-256color "$scratch/installer-demo"
if [ "$before" == "$(sums "$coll")" ]; then pass "no terminal: nothing changed"; else fail "no terminal: the collection changed"; fi
[ -z "$(ls -A "$TMPDIR")" ] || fail "no terminal: work directory left behind"

# --- A terminal that is too small ---------------------------------------------
coll=$(copy_collection small "$scratch/demo/collection")
before=$(sums "$coll")
start small 70 20 "$coll" -- "$scratch/installer-demo"
expect_screen small "This program needs a terminal of at least 80" "70x20: the size notice"
T send-keys -t small Escape
finish small 1 "70x20: Esc at the size notice"
start grow 70 20 "$coll" -- "$scratch/installer-demo"
expect_screen grow "This program needs a terminal of at least 80" "70x20 enlarged: the size notice"
T resize-window -t grow -x 80 -y 25
expect_screen grow "VORN Files Path : $coll/" "70x20 enlarged: the run starts"
T send-keys -t grow Escape
finish grow 0 "70x20 enlarged: Esc at the prompt"
if [ "$before" == "$(sums "$coll")" ]; then pass "small terminal: nothing changed"; else fail "small terminal: the collection changed"; fi

echo "$failures failures"
[ $failures = 0 ]
