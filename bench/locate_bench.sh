#!/usr/bin/env bash
# Times LocateAnywhere over a generated tree of 100 000 directories against
# `find TREE -type d` on the same tree, and prints the ratio (goal: <= 2).
# Usage: locate_bench.sh BUILD_DIR [DIRECTORY_COUNT]
set -euo pipefail
build_dir=${1:?usage: locate_bench.sh BUILD_DIR [DIRECTORY_COUNT]}
count=${2:-100000}
cli="$build_dir/bench/locate_cli"
[ -x "$cli" ] || { echo "missing $cli (build target locate_cli)" >&2; exit 1; }

tree=$(mktemp -d "${TMPDIR:-/tmp}/vorn_locate_bench.XXXXXX")
trap 'rm -rf "$tree"' EXIT

# Top directories of 10 middle ones with 100 leaves each (1111 directories a
# top), until the count is reached; every tenth leaf holds a file.
python3 - "$tree" "$count" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
made = 0
i = 0
while made < count:
    top = os.path.join(root, f"t{i:03d}")
    os.mkdir(top); made += 1
    for j in range(10):
        if made >= count: break
        mid = os.path.join(top, f"m{j}")
        os.mkdir(mid); made += 1
        for k in range(100):
            if made >= count: break
            os.mkdir(os.path.join(mid, f"leaf{k:02d}")); made += 1
            if k % 10 == 0:
                open(os.path.join(mid, f"leaf{k:02d}", "note.txt"), "w").close()
    i += 1
PY

# Warm the cache once, then take the best of three runs of each.
find "$tree" -type d > /dev/null
best_find=999
best_locate=999
for _ in 1 2 3; do
  s=$(date +%s.%N); find "$tree" -type d > /dev/null; e=$(date +%s.%N)
  t=$(echo "$e - $s" | bc -l); best_find=$(echo "if ($t < $best_find) $t else $best_find" | bc -l)
  out=$("$cli" "$tree" "NO_SUCH_NAME.VRN")
  [ "${out%% *}" = "-" ] || { echo "unexpected hit: $out" >&2; exit 1; }
  t=${out##* }; best_locate=$(echo "if ($t < $best_locate) $t else $best_locate" | bc -l)
done
dirs=$(find "$tree" -type d | wc -l)
ratio=$(echo "$best_locate / $best_find" | bc -l)
printf 'directories: %d\nfind -type d: %.3f s\nLocateAnywhere: %.3f s\nratio: %.2f (goal <= 2)\n' \
  "$dirs" "$best_find" "$best_locate" "$ratio"
