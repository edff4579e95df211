#!/usr/bin/env bash
# Times the "-vn1-" codec side by side with gzip on a ~20 MB text corpus
# (C headers and Perl sources with CR LF line ends, byte 26 after each file)
# and prints the time ratios. Also checks that a round trip gives the corpus
# back and that encoding twice gives the same body.
#
#   bench/codec_ratios.sh [BUILD_DIR] [EXTRA_TEXT_DIR]
#
# BUILD_DIR holds bench/codec_cli (default: build-codec next to this
# folder's parent). Files in EXTRA_TEXT_DIR (for instance the extracted
# texts of the sample packet) join the corpus first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-codec}
extra=${2:-}
cli=$build/bench/codec_cli
[[ -x $cli ]] || { echo "codec_cli not built in $build" >&2; exit 1; }
command -v gzip >/dev/null || { echo "gzip not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus.txt
target_bytes=$((20 * 1024 * 1024))

python3 - "$corpus" "$target_bytes" "$extra" <<'PY'
import os, sys
out_path, target, extra = sys.argv[1], int(sys.argv[2]), sys.argv[3]
paths = []
if extra and os.path.isdir(extra):
    paths += sorted(os.path.join(extra, n) for n in os.listdir(extra))
for root in ("/usr/include", "/usr/share/perl"):
    for dirpath, dirs, files in sorted(os.walk(root)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".h", ".pm", ".pl", ".pod")):
                paths.append(os.path.join(dirpath, name))
total = 0
with open(out_path, "wb") as out:
    for p in paths:
        if total >= target:
            break
        try:
            data = open(p, "rb").read()
        except OSError:
            continue
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n") + b"\x1a"
        out.write(data)
        total += len(data)
PY
size=$(stat -c %s "$corpus")

# Wall-clock seconds of one run of a command.
seconds_of() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  python3 -c "print($t1 - $t0)"
}
smaller() { python3 -c "a='$1'; b=$2; print(b if not a or b < float(a) else a)"; }

# The four commands run in turn, round after round, so that a slow moment of
# this machine falls on all of them alike; each keeps its best round. Both
# decoders write their output to a file, so both pay for the writes.
rounds=${ROUNDS:-5}
enc_ours="" dec_ours="" enc_gzip="" dec_gzip=""
for ((round = 1; round <= rounds; round++)); do
  enc_ours=$(smaller "$enc_ours" "$(seconds_of "$cli" encode "$corpus" "$work/body.vn1")")
  enc_gzip=$(smaller "$enc_gzip" "$(seconds_of sh -c "gzip -6 -c '$corpus' > '$work/corpus.gz'")")
  dec_ours=$(smaller "$dec_ours" "$(seconds_of "$cli" decode "$work/body.vn1" "$size" "$work/decoded.txt")")
  dec_gzip=$(smaller "$dec_gzip" "$(seconds_of sh -c "gzip -dc '$work/corpus.gz' > '$work/gzip-decoded.txt'")")
done
"$cli" encode "$corpus" "$work/body2.vn1"

status=0
if cmp -s "$corpus" "$work/decoded.txt"; then round_trip=identical; else round_trip=DIFFERENT; status=1; fi
if cmp -s "$work/body.vn1" "$work/body2.vn1"; then repeat=identical; else repeat=DIFFERENT; status=1; fi

python3 - <<PY
size = $size
body = $(stat -c %s "$work/body.vn1")
gz = $(stat -c %s "$work/corpus.gz")
eo, do, eg, dg = $enc_ours, $dec_ours, $enc_gzip, $dec_gzip
mb = size / 1e6
print(f"corpus            {size} bytes")
print(f"-vn1- body        {body} bytes ({100 * body / size:.1f}%), gzip -6 {gz} bytes ({100 * gz / size:.1f}%)")
print(f"encode            ours {eo:.3f} s ({mb / eo:.1f} MB/s), gzip -6  {eg:.3f} s  ratio {eo / eg:.2f} (goal <= 2.6)")
print(f"decode            ours {do:.3f} s ({mb / do:.1f} MB/s), gzip -dc {dg:.3f} s  ratio {do / dg:.2f} (goal <= 1.5)")
PY
echo "round trip        $round_trip"
echo "second encoding   $repeat"
exit $status
