#!/usr/bin/env bash
# READER.INI on the real installer: a copy named READUPD reads the file in
# its own directory at start-up and writes it anew at exit (batch run, and
# screen runs in tmux at 80 x 25 and 80 x 50, where "43/50" gives 50 rows);
# a copy under another name never touches the file.
#
# usage: reader_config_e2e.sh BUILD_DIR [FIXTURES_DIR]     (exit 77: skipped)
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

for tool in tmux python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

scratch=$(bash -c "source '$here/e2e_lib.bash' 2>/dev/null; fresh_scratch vrc" 2>/dev/null) || exit 1
sock=vorn-rc-$$
source "$here/e2e_lib.bash"

vrn=$build/vrn
bash "$source_dir/demo/make-demo-data.sh" "$vrn" "$scratch/demo" >/dev/null || {
  echo "FAIL: the demo data could not be made"
  exit 1
}
mkdir -p "$scratch/inst" "$scratch/work"
"$vrn" installer "$scratch/demo/PACKET.VRN" -o "$scratch/inst/READUPD" >/dev/null || exit 1
cp "$scratch/inst/READUPD" "$scratch/inst/vorn9705"
coll=$scratch/coll
cp -r "$scratch/demo/collection" "$coll"
chmod -R u+w "$coll"

ini=$scratch/inst/READER.INI
# The settings as a user left them: a section line, comments, lower case,
# a key the installer ignores, and the 43/50 switch.
write_ini() {
  printf '[Colors]\r\nCOLOR=blue ; my choice\r\nSORT=Subject\r\nTEXTEXT=.txt\r\nPRINTER=LPT2\r\n'
  printf 'VORNDIR=%s\r\nUSEPKUNZIP=YES\r\nSHOWSTATS=yes\r\n43/50=yes\r\n' "$coll"
}
# The file the installer writes: every key in its fixed order, values upper
# case, directories ending in "/", the text extension without its dot, and
# the printer port the machine has (no printer: LPT1).
expected_ini() {  # ROWS_FLAG
  printf 'COLOR=BLUE\r\n43/50=%s\r\nSORT=SUBJECT\r\nTEXTEXT=TXT\r\n' "$1"
  printf 'EXTRACTDIR=%s/\r\nPRINTER=LPT1\r\nVORNDIR=%s/\r\nVORNADDS=YES\r\nSHOWSTATS=YES\r\n' \
    "$scratch/work" "${coll^^}"
}
check_ini() {  # ROWS_FLAG WHAT
  if cmp -s "$ini" <(expected_ini "$1"); then
    pass "$2: READER.INI written anew"
  else
    fail "$2: READER.INI is not as expected:"
    cat -A "$ini"
  fi
}

# --- READUPD, batch -----------------------------------------------------------
write_ini > "$ini"
(cd "$scratch/work" && env -u VORN "$scratch/inst/READUPD" --batch "$coll" >/dev/null 2>"$scratch/batch.err")
rc=$?
[ $rc = 0 ] && pass "READUPD --batch: exit code 0" || fail "READUPD --batch: exit code $rc ($(cat "$scratch/batch.err"))"
check_ini NO "READUPD --batch"
[ -z "$(ls -A "$scratch/work")" ] || fail "READUPD --batch: files left in the current directory: $(ls -A "$scratch/work")"
[ -z "$(ls -A "$TMPDIR")" ] || fail "READUPD --batch: work directory left behind"

# --- READUPD on the screen: VORNDIR is offered; 43/50 needs 50 rows -----------
for rows in 25 50; do
  write_ini > "$ini"
  want=NO
  [ $rows = 50 ] && want=YES
  start "read$rows" 80 "$rows" "$scratch/work" -- "$scratch/inst/READUPD"
  expect_screen "read$rows" "VORN Files Path : ${coll^^}/" "READUPD 80x$rows: the configured directory is offered"
  T send-keys -t "read$rows" Escape
  finish "read$rows" 0 "READUPD 80x$rows: Esc at the prompt"
  check_ini "$want" "READUPD 80x$rows"
done

# --- Another name: the file is neither read nor written -----------------------
write_ini > "$ini"
touch -d '2001-02-03 04:05:06' "$ini"
stamp() { stat -c '%Y %s' "$ini"; sha256sum < "$ini"; }
before=$(stamp)
(cd "$scratch/work" && env -u VORN "$scratch/inst/vorn9705" --batch "$coll" >/dev/null 2>&1)
rc=$?
[ $rc = 0 ] && pass "vorn9705 --batch: exit code 0" || fail "vorn9705 --batch: exit code $rc"
[ "$before" == "$(stamp)" ] && pass "vorn9705 --batch: READER.INI untouched" || fail "vorn9705 --batch: READER.INI changed"

# Started in another collection: with READER.INI read, VORNDIR would be
# offered; unread, the current directory is.
cp -r "$scratch/demo/collection" "$scratch/other"
chmod -R u+w "$scratch/other"
start other 80 25 "$scratch/other" -- "$scratch/inst/vorn9705"
expect_screen other "VORN Files Path : $scratch/other/" "vorn9705 on the screen: READER.INI not read"
T send-keys -t other Escape
finish other 0 "vorn9705 on the screen: Esc at the prompt"
[ "$before" == "$(stamp)" ] && pass "vorn9705 on the screen: READER.INI untouched" || fail "vorn9705 on the screen: READER.INI changed"

echo "$failures failures"
[ $failures = 0 ]
