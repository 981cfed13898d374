#!/usr/bin/env bash
# picshuffle --restore --key-dir of 1, 20, 100 and 1,000 keys beside the bare
# PNG restore at libpng's default, one process and a picture in the watch:
# see bench/key_folder.py. RUNS rounds (20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
exec /usr/bin/python3 "$top/bench/key_folder.py" "$build" --runs "${RUNS:-20}"
