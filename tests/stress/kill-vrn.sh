#!/usr/bin/env bash
# Kills `vrn add` and `vrn delete` with SIGKILL at random moments and checks
# after each that the archive is whole: readable, every entry's CRC right,
# and holding exactly the entries it held before or those it was to hold.
# Usage: kill-vrn.sh COUNT BUILD_DIR
set -u
count=${1:?count}
build=${2:?build dir}
vrn="$build/vrn"
[ -x "$vrn" ] || { echo "no vrn in $build"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kill-vrn.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
archive="$work/TOPIC.VRN"

# Texts large enough that a rebuild takes a while: about 60 KB each.
make_text() {
  local n=$1
  for ((line = 0; line < 1500; line++)); do
    printf 'procedure Snippet%d_%d; begin WriteLn(%d * %d); end;\r\n' "$n" "$line" "$line" "$n"
  done > "$work/src/$(printf '%04d' "$n").PAS"
}
for ((n = 1; n <= 12; n++)); do make_text "$n"; done
"$vrn" add "$archive" "$work"/src/00??.PAS > /dev/null || { echo "setup failed"; exit 1; }

names() { "$vrn" list --json "$archive" 2> /dev/null | grep -o '"storedName": "[^"]*"' | cut -d'"' -f4 | sort; }
# The trailer's entry count, or "none".
trailer_count() {
  "$vrn" list --json "$archive" 2> /dev/null | tr -d '\n ' | grep -o '"trailer":{[^}]*}' | grep -o '"entryCount":[0-9]*' | cut -d: -f2 || echo none
}

next=13
failures=0
interrupted=0
for ((trial = 1; trial <= count; trial++)); do
  before=$(names)
  if (( RANDOM % 2 == 0 )); then
    make_text "$next"
    name=$(printf '%04d.PAS' "$next")
    next=$((next + 1))
    after=$(printf '%s\n%s\n' "$before" "$name" | sort)
    "$vrn" add "$archive" "$work/src/$name" > /dev/null 2>&1 &
  else
    name=$(echo "$before" | shuf -n 1)
    after=$(echo "$before" | grep -vx "$name")
    "$vrn" delete "$archive" "$name" > /dev/null 2>&1 &
  fi
  pid=$!
  sleep "0.0$(( RANDOM % 10 ))$(( RANDOM % 10 ))"
  kill -9 "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null

  if ! "$vrn" list "$archive" > /dev/null 2>&1; then
    echo "trial $trial: vrn list fails after killing ($name)"; failures=$((failures + 1)); continue
  fi
  if ! "$vrn" test "$archive" > /dev/null 2>&1; then
    echo "trial $trial: vrn test fails after killing ($name)"; failures=$((failures + 1)); continue
  fi
  now=$(names)
  # Entries and trailer change together: the count is always the number of entries.
  if [ "$(trailer_count)" != "$(echo "$now" | grep -c .)" ]; then
    echo "trial $trial: trailer count $(trailer_count) for $(echo "$now" | grep -c .) entries ($name)"; failures=$((failures + 1))
  fi
  if [ "$now" = "$before" ] && [ "$now" != "$after" ]; then interrupted=$((interrupted + 1)); fi
  if [ "$now" != "$before" ] && [ "$now" != "$after" ]; then
    echo "trial $trial: entries are neither the old nor the new set ($name)"; failures=$((failures + 1))
  fi
  # Keep at least a few entries so that deletes have something to remove.
  if [ "$(echo "$now" | wc -l)" -lt 4 ]; then make_text "$next"; "$vrn" add "$archive" "$work/src/$(printf '%04d' "$next").PAS" > /dev/null; next=$((next + 1)); fi
done
leftover=$(ls "$work" | grep -c ')2(' || true)
"$vrn" add "$archive" "$work/src/0001.PAS" > /dev/null || { echo "add after the trials fails"; failures=$((failures + 1)); }
if ls "$work" | grep -q ')2('; then echo "a temporary file stays after a clean rebuild"; failures=$((failures + 1)); fi
echo "kill-vrn: $count trials, $interrupted killed before their commit, $failures failures ($leftover temporary files left by killed runs, removed by the next)"
[ "$failures" -eq 0 ]
