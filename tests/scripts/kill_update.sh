#!/usr/bin/env bash
# Crash safety of the update: 25 runs of the installer killed at chosen
# moments, each checked and then completed by a second run.
# Usage: kill_update.sh BUILD_DIR [FIXTURES_DIR]
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../stress/kill-update.sh" 25 "${1:?build dir}" "${2:-}"
