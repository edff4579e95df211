#!/usr/bin/env bash
# The installer without the screen (--batch) and its command line: the sample
# collection brought to the expected state, a second run that changes
# nothing, the directory found by the locator, a directory that does not
# exist, a damaged packet, and the usage errors.
#
# usage: batch_update.sh BUILD_DIR [FIXTURES_DIR]     (exit 77: skipped)
set -u
build=$(cd "$1" && pwd)
fixtures=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
vrn=$build/vrn
update=$build/vorn-update

if ! command -v python3 >/dev/null; then
  echo "skipped: python3 is not installed"
  exit 77
fi

scratch=$(mktemp -d /tmp/vbatch.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"

failures=0
check() {  # WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
copy() {  # SOURCE NAME: a writable copy; prints its path
  mkdir -p "$scratch/runs"
  cp -r "$1" "$scratch/runs/$2"
  chmod -R u+w "$scratch/runs/$2"
  echo "$scratch/runs/$2"
}
# run OUT ERR PROGRAM ARGS...: runs it with VORN unset; the exit code in $rc.
run() {
  local out=$1 err=$2
  shift 2
  env -u VORN "$@" >"$out" 2>"$err" </dev/null
  rc=$?
}
no_work_dir_left() { [ -z "$(ls -A "$TMPDIR")" ]; }

# --- The command line --------------------------------------------------------
run "$scratch/o" "$scratch/e" "$update" --help
check "--help: exit 0 and the usage" test $rc = 0 -a "$(head -c 18 "$scratch/o")" = "usage: vorn-update"
run "$scratch/o" "$scratch/e" "$update" --version
check "--version: exit 0" grep -q '^vorn-update [0-9]' "$scratch/o"
for args in "--bogus" "--batch a b" "--batch --bogus" "extra"; do
  # shellcheck disable=SC2086
  run "$scratch/o" "$scratch/e" "$update" $args
  check "\"$args\": exit 2 and the usage on stderr" test $rc = 2 -a "$(head -c 18 "$scratch/e")" = "usage: vorn-update"
done

# Without an appended packet the fall-back archive is the packet; where it
# does not exist the run ends before it starts.
if [ ! -e /VORN/FILES/GREPVORN.VRN ]; then
  mkdir -p "$scratch/empty"
  run "$scratch/o" "$scratch/e" "$update" --batch "$scratch/empty"
  check "no packet: exit 1 and the message" \
    test $rc = 1 -a "$(cat "$scratch/e")" = "vorn-update: ERROR : /VORN/FILES/GREPVORN.VRN file not found !!"
fi

# --- The demo packet -------------------------------------------------------------
bash "$source_dir/demo/make-demo-data.sh" "$vrn" "$scratch/demo" >/dev/null || exit 1
"$vrn" installer "$scratch/demo/PACKET.VRN" -o "$scratch/installer-demo" >/dev/null || exit 1
coll=$(copy "$scratch/demo/collection" demo)
run "$scratch/o" "$scratch/e" "$scratch/installer-demo" --batch "$coll"
entries=$(grep -cE '^ +[0-9]+ [A-Z]+\.VRN +(installed|present) ' "$scratch/o")
check "demo: exit 0, 26 entry lines, one present, the removal reported" \
  test $rc = 0 -a "$entries" = 26 -a "$(grep -c ' present ' "$scratch/o")" = 1 \
  -a "$(grep -c '^removed SORTING.VRN EE2ECC1E$' "$scratch/o")" = 1
check "demo: no work directory left" no_work_dir_left
before=$(sums "$coll")
# The second run finds the collection itself (the current directory).
(cd "$coll" && run "$scratch/o" "$scratch/e" "$scratch/installer-demo" --batch)
check "demo: a second run from the collection installs nothing and changes no byte" \
  test $rc = 0 -a "$(grep -c ' present ' "$scratch/o")" = 26 -a "$before" == "$(sums "$coll")"

run "$scratch/o" "$scratch/e" "$scratch/installer-demo" --batch "$scratch/no/such/dir"
check "a directory that does not exist: exit 0, a note on stderr, nothing on stdout" \
  test $rc = 0 -a -s "$scratch/e" -a ! -s "$scratch/o"

# A packet whose 5th entry has one byte of its body changed.
python3 - "$vrn" "$scratch/demo/PACKET.VRN" "$scratch/DAMAGED.VRN" <<'EOF'
import json, subprocess, sys
vrn, source, target = sys.argv[1:4]
entry = json.loads(subprocess.run([vrn, "list", "--json", source], check=True, capture_output=True).stdout)["entries"][4]
data = bytearray(open(source, "rb").read())
data[entry["dataOffset"] + entry["packedSize"] // 2] ^= 0x5A
open(target, "wb").write(data)
EOF
"$vrn" installer "$scratch/DAMAGED.VRN" -o "$scratch/installer-damaged" >/dev/null || exit 1
coll=$(copy "$scratch/demo/collection" damaged)
before=$(sums "$coll")
run "$scratch/o" "$scratch/e" "$scratch/installer-damaged" --batch "$coll"
check "damaged packet: exit 1, the message on stderr, the collection unchanged" \
  test $rc = 1 -a "$(cat "$scratch/e")" = "vorn-update: ERROR : VORN file. Bad CRC, file is probably corrupted" \
  -a ! -s "$scratch/o" -a "$before" == "$(sums "$coll")"
check "damaged packet: no work directory left" no_work_dir_left

# Another program holds the collection's lock for longer than the 10 s wait.
if command -v flock >/dev/null; then
  coll=$(copy "$scratch/demo/collection" locked)
  before=$(sums "$coll")
  flock "$coll" sleep 14 &
  holder=$!
  sleep 0.3
  started=$SECONDS
  run "$scratch/o" "$scratch/e" "$scratch/installer-demo" --batch "$coll"
  waited=$((SECONDS - started))
  check "locked collection: exit 1 after the wait, the message, nothing changed" \
    test $rc = 1 -a "$waited" -ge 9 -a "$waited" -le 13 \
    -a "$(cat "$scratch/e")" = "vorn-update: ERROR : VORN file. Collection is in use by another program" \
    -a "$before" == "$(sums "$coll")"
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
fi

# --- The sample collection -----------------------------------------------------
if [ -n "$fixtures" ] && [ -f "$fixtures/packet/SAMPLE.VRN" ]; then
  "$vrn" installer "$fixtures/packet/SAMPLE.VRN" -o "$scratch/installer-sample" >/dev/null || exit 1
  coll=$(copy "$fixtures/collection" sample)
  run "$scratch/o" "$scratch/e" "$scratch/installer-sample" --batch "$coll"
  check "sample: exit 0, 106 entry lines, 4 removals" \
    test $rc = 0 -a "$(grep -cE '^ +[0-9]+ ' "$scratch/o")" = 106 -a "$(grep -c '^removed ' "$scratch/o")" = 4
  check "sample: the collection is exactly as expected" \
    python3 "$here/compare_collection.py" "$vrn" "$coll" "$fixtures/collection-expected.json"
  before=$(sums "$coll")
  run "$scratch/o" "$scratch/e" "$scratch/installer-sample" --batch "$coll"
  check "sample: a second run changes nothing" \
    test $rc = 0 -a "$(grep -c ' installed ' "$scratch/o")" = 0 -a "$(grep -c '^removed ' "$scratch/o")" = 0 \
    -a "$before" == "$(sums "$coll")"
else
  echo "note: no shared fixtures; the sample-collection runs are skipped"
fi

echo "$failures failures"
[ $failures = 0 ]
