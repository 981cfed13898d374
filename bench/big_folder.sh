#!/usr/bin/env bash
# picshuffle --restore into a folder of 50,000 files beside an empty folder,
# one-shot and in the watch, on the disk of $TMPDIR and on a tmpfs
# (/dev/shm, or FLOOR_TMPFS): see bench/big_folder.py. RUNS rounds (30).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
failed=0
/usr/bin/python3 "$top/bench/big_folder.py" "$build" --runs "${RUNS:-30}" || failed=1
tmpfs_root=${FLOOR_TMPFS:-/dev/shm}
if [ -d "$tmpfs_root" ] && [ -w "$tmpfs_root" ]; then
  /usr/bin/python3 "$top/bench/big_folder.py" "$build" --runs "${RUNS:-30}" --where "$tmpfs_root" || failed=1
fi
exit $failed
