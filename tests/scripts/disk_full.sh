#!/usr/bin/env bash
# The update on a file system that runs out of space partway (see
# disk_full.py); skipped unless run as root where a tmpfs can be mounted.
# Usage: disk_full.sh BUILD_DIR [FIXTURES_DIR]
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 > /dev/null || { echo "skipped: python3 is not installed"; exit 77; }
exec python3 "$here/disk_full.py" "${1:?build dir}" "${2:-}"
