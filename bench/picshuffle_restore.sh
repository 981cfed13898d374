#!/usr/bin/env bash
# Times picshuffle --restore (by default, looking for a receiver's timing,
# and --exact), one process a picture, beside
# restore_in_memory_floor, the bare in-memory work of the same restore (read
# the key and the picture, move the lines, write the result), with hyperfine
# on the sample picture. The result goes to build/bench/picshuffle-restore.md
# as well as the screen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
bin=$build/bin
runs=${RUNS:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export DOS_DRIVE_C=$work
echo PERSO | "$bin/permforge" >/dev/null
"$bin/picshuffle" PERSO.KEY "$build/share/picmend/sample.tga" IN.TGA

for program in "$bin/picshuffle --restore PERSO.KEY IN.TGA OUT.TGA" \
  "$bin/picshuffle --restore --exact PERSO.KEY IN.TGA OUT.TGA" "$build/bench/restore_in_memory_floor"; do
  rm -f OUT.TGA
  $program
  cmp -s OUT.TGA "$build/share/picmend/sample.tga" || { echo "wrong restore: $program" >&2; exit 1; }
done

hyperfine -N --warmup 10 --runs "$runs" --export-markdown "$build/bench/picshuffle-restore.md" \
  -n "picshuffle --restore" "$bin/picshuffle --restore PERSO.KEY IN.TGA OUT.TGA" \
  -n "picshuffle --restore --exact" "$bin/picshuffle --restore --exact PERSO.KEY IN.TGA OUT.TGA" \
  -n "bare in-memory restore" "$build/bench/restore_in_memory_floor"
