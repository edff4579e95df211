#!/usr/bin/env bash
# Every way the installer ends, in a real terminal (tmux 80 x 25): the normal
# end, a fatal message, SIGTERM at the prompt, and SIGTERM while an archive
# is being rebuilt. After each the terminal is as it was found and the run's
# private work directory is gone; the stop request during a rebuild lets the
# rebuild finish (or be abandoned) first, ends with exit code 255, and leaves
# every archive complete.
#
# usage: exit_e2e.sh BUILD_DIR [FIXTURES_DIR]     (exit 77: skipped)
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

scratch=$(mktemp -d /tmp/vexit.XXXXXX)
sock=vorn-exit-$$
source "$here/e2e_lib.bash"

vrn=$build/vrn
bash "$source_dir/demo/make-demo-data.sh" "$vrn" "$scratch/demo" >/dev/null || {
  echo "FAIL: the demo data could not be made"
  exit 1
}
"$vrn" installer "$scratch/demo/PACKET.VRN" -o "$scratch/installer-demo" >/dev/null || exit 1

# A packet whose 10th entry has one byte of its body changed.
python3 - "$vrn" "$scratch/demo/PACKET.VRN" "$scratch/DAMAGED.VRN" <<'PY'
import json, subprocess, sys
vrn, source, target = sys.argv[1:4]
entry = json.loads(subprocess.run([vrn, "list", "--json", source], check=True, capture_output=True).stdout)["entries"][9]
data = bytearray(open(source, "rb").read())
data[entry["dataOffset"] + entry["packedSize"] // 2] ^= 0x5A
open(target, "wb").write(data)
PY
"$vrn" installer "$scratch/DAMAGED.VRN" -o "$scratch/installer-damaged" >/dev/null || exit 1

# A packet of three large snippets for one archive, so that each rebuild
# takes a while.
mkdir -p "$scratch/big"
python3 - "$scratch/big" <<'PY'
import random, sys
out = sys.argv[1]
words = ["begin", "end;", "Value", ":=", "Index", "+", "*", "Count", "if", "then", "else", "Result",
         "for", "to", "do", "while", "Buffer[", "]", "Inc(", ")", "Dec(", "Sum", "Total", "Cell"]
with open(out + "/packet.manifest", "w") as manifest:
    for n in range(1, 4):
        rng = random.Random(n)
        lines = []
        size = 0
        while size < 12 * 1024 * 1024:
            line = "  " + " ".join(rng.choice(words) for _ in range(12)) + " { %08X }\r\n" % rng.getrandbits(32)
            lines.append(line)
            size += len(line)
        with open("%s/big%d.pas" % (out, n), "w", newline="") as f:
            f.write("".join(lines))
        manifest.write("big%d.pas|BIG.VRN|Large unit %d|Tester|large|1997-05-01 12:00:00|32\n" % (n, n))
PY
"$vrn" pack "$scratch/big/packet.manifest" --title "VORN LARGE UPDATE : 05/01/97" -o "$scratch/BIG.PKT" >/dev/null || exit 1
"$vrn" installer "$scratch/BIG.PKT" -o "$scratch/installer-big" >/dev/null || exit 1
rm -rf "$scratch/big"

copy_collection() {  # NAME: a writable copy of the demo collection; prints its path
  local dir=$scratch/runs/$1
  mkdir -p "$dir"
  cp -r "$scratch/demo/collection" "$dir/coll"
  chmod -R u+w "$dir/coll"
  echo "$dir/coll"
}
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

# --- The normal end ------------------------------------------------------------
coll=$(copy_collection normal)
start normal 80 25 "$coll" -- "$scratch/installer-demo"
expect_screen normal "VORN Files Path : $coll/" "normal end: the prompt"
T send-keys -t normal Enter
finish normal 0 "normal end"
"$vrn" test "$coll"/*.VRN >/dev/null 2>&1 && pass "normal end: archives sound" || fail "normal end: vrn test fails"

# --- A fatal message -------------------------------------------------------------
coll=$(copy_collection fatal)
start fatal 80 25 "$coll" -- "$scratch/installer-damaged"
expect_screen fatal "ERROR : VORN file. Bad CRC" "fatal message: shown"
T send-keys -t fatal Space
finish fatal 1 "fatal message"

# --- SIGTERM at the prompt ------------------------------------------------------------
coll=$(copy_collection prompt)
before=$(sums "$coll")
start prompt 80 25 "$coll" -- "$scratch/installer-demo"
expect_screen prompt "VORN Files Path : $coll/" "SIGTERM at the prompt: the prompt"
kill -TERM "$(cat "$scratch/prompt.pid")"
finish prompt 255 "SIGTERM at the prompt"
[ "$before" == "$(sums "$coll")" ] && pass "SIGTERM at the prompt: nothing changed" || fail "SIGTERM at the prompt: the collection changed"

# --- SIGTERM while an archive is rebuilt -------------------------------------------
coll=$(copy_collection rebuild)
start rebuild 80 25 "$coll" -- "$scratch/installer-big"
expect_screen rebuild "VORN Files Path : $coll/" "SIGTERM in a rebuild: the prompt"
T send-keys -t rebuild Enter
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ] && ! compgen -G "$coll/*.)2(" >/dev/null; do sleep 0.01; done
if compgen -G "$coll/*.)2(" >/dev/null; then
  kill -TERM "$(cat "$scratch/rebuild.pid")"
  pass "SIGTERM in a rebuild: sent while $(cd "$coll" && ls -- *.\)2\() was being written"
  finish rebuild 255 "SIGTERM in a rebuild"
  if compgen -G "$coll/*.)2(" >/dev/null; then fail "SIGTERM in a rebuild: a temporary archive is left"; fi
  if "$vrn" test "$coll"/*.VRN >/dev/null 2>&1; then pass "SIGTERM in a rebuild: every archive complete"; else fail "SIGTERM in a rebuild: vrn test fails"; fi
  entries=0
  [ -f "$coll/BIG.VRN" ] && entries=$("$vrn" list --json "$coll/BIG.VRN" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["entries"]))')
  if [ "$entries" -lt 3 ]; then pass "SIGTERM in a rebuild: the run stopped ($entries of 3 large entries in)"; else fail "SIGTERM in a rebuild: the run went on to the end"; fi
else
  fail "SIGTERM in a rebuild: no rebuild seen within 60 s"
  finish rebuild 0 "rebuild run"
fi

echo "$failures failures"
[ $failures = 0 ]
