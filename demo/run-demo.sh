#!/usr/bin/env bash
# make demo: builds an installer from the demo packet and runs it in the
# current terminal inside a scratch copy of the demo collection.
# usage: run-demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-demo.XXXXXX")

bash "$here/make-demo-data.sh" "$build/vrn" "$scratch/data"
"$build/vrn" installer "$scratch/data/PACKET.VRN" -o "$scratch/VORNDEMO" >/dev/null
mv "$scratch/data/collection" "$scratch/collection"

# Entries per archive, one "NAME COUNT" line each.
counts() {
  local f
  for f in "$scratch/collection"/*.VRN; do
    [ -e "$f" ] || continue
    printf '%s %s\n' "$(basename "$f")" "$("$build/vrn" list --json "$f" | grep -o '"storedName"' | wc -l)"
  done
}
before=$(counts)
echo "The demo collection before the update (archive, entries):"
printf '%s\n' "$before" | sed 's/^/  /'
echo
echo "Starting the installer in $scratch/collection (Enter confirms the path, Esc quits)..."
sleep 1
rc=0
# VORN is unset for the run, so that the installer offers the scratch
# collection and never a real one that the variable may name.
(cd "$scratch/collection" && env -u VORN "$scratch/VORNDEMO") || rc=$?
echo
echo "The installer ended with exit code $rc. What changed (archive, entries before -> after):"
after=$(counts)
join -a1 -a2 -e 0 -o 0,1.2,2.2 <(printf '%s\n' "$before" | sort) <(printf '%s\n' "$after" | sort) |
  awk '{ note = ($2 == 0) ? "  (created)" : ($3 == 0 ? "  (deleted)" : ""); printf "  %-13s %3d -> %3d%s\n", $1, $2, $3, note }'
echo
echo "The scratch collection is in: $scratch/collection"
echo "List an archive with, for example:"
echo "  $build/vrn list $scratch/collection/CRT.VRN"
echo "or all of them:"
echo "  for f in $scratch/collection/*.VRN; do $build/vrn list \"\$f\"; done"
echo "Run the installer again (it adds nothing the second time):"
echo "  (cd $scratch/collection && env -u VORN $scratch/VORNDEMO)"
echo "or without the screen:"
echo "  $scratch/VORNDEMO --batch $scratch/collection"
exit "$rc"
