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

echo "The demo collection before the update:"
(cd "$scratch/collection" && ls)
echo
echo "Starting the installer in $scratch/collection (Enter confirms the path, Esc quits)..."
sleep 1
rc=0
# VORN is unset for the run, so that the installer offers the scratch
# collection and never a real one that the variable may name.
(cd "$scratch/collection" && env -u VORN "$scratch/VORNDEMO") || rc=$?
echo
echo "The installer ended with exit code $rc."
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
