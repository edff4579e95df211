#!/usr/bin/env bash
# Kills the installer with SIGKILL in the middle of updates and checks the
# collection after each kill and after a second run (see kill_update.py).
# Usage: kill-update.sh COUNT BUILD_DIR [FIXTURES_DIR] [--seed=N]
set -u
count=${1:?count}
build=${2:?build dir}
fixtures=${3:-}
shift $(( $# < 3 ? $# : 3 ))
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$build/vrn" ] && [ -x "$build/vorn-update" ] || { echo "skipped: no vrn or vorn-update in $build"; exit 77; }
command -v python3 > /dev/null || { echo "skipped: python3 is not installed"; exit 77; }
exec python3 "$here/kill_update.py" "$count" "$build" "$fixtures" "$@"
