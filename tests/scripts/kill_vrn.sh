#!/usr/bin/env bash
# Crash safety of the archive rebuild: 20 killed runs of vrn add and delete.
# Usage: kill_vrn.sh BUILD_DIR [FIXTURES_DIR]
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../stress/kill-vrn.sh" 20 "${1:?build dir}"
