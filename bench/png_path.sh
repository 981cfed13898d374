#!/usr/bin/env bash
# The receiving path, PNG in and PNG out: picshuffle --restore KEY IN.png
# OUT.png, one process a picture, in CPU time (user + system) beside two
# floors, png_restore_floor at libpng's default encoding and at the tools'
# setting (the bare decode, line moves, encode and durable replacement).
# Measured on a shuffled photograph as the exact PNG that was sent and as
# received through the radio channel (Martin 1, SNR 20 dB, 2 pixels late).
#
# Bounds: the plain restore (--exact, where picshuffle has it) within 1.1 x
# the tools' floor and at most 0.4 x the default floor, on both pictures;
# where picshuffle has --exact, its default restore of the exact PNG at most
# 0.4 x the default floor too. Each row prints its ratio and PASS or FAIL;
# the exit status is 1 when a bound fails. Also checks that the restored
# pixels are the floors' and prints the files' sizes.
#   RUNS (default 40) rounds of every command; the files are written on the
#   disk of $TMPDIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
bin=$build/bin
bench=$build/bench
runs=${RUNS:-40}
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export DOS_DRIVE_C=$work
echo BENCH | "$bin/permforge" >/dev/null
"$bench/png_path_pictures" BENCH.KEY exact.png received.png

exact_option=()
plain="picshuffle --restore"
if "$bin/picshuffle" --help | grep -q -- '--exact'; then
  exact_option=(--exact)
  plain="picshuffle --restore --exact"
fi

# The pixels of a PNG file, as a picture.
pixels() { "$bin/picconv" from-png "$1" "$2" >/dev/null; }

failed=0
# verdict NAME RATIO BOUND: one line, PASS when RATIO <= BOUND.
verdict() {
  if "$python" -c "import sys; sys.exit(0 if float(sys.argv[1]) <= float(sys.argv[2]) else 1)" "$2" "$3"; then
    echo "  $1: $2 x (bound $3) PASS"
  else
    echo "  $1: $2 x (bound $3) FAIL"
    failed=1
  fi
}
ratio_of() {  # ratio_of JSON NAME: that command's ratio to the first
  "$python" -c "import json,sys; print('%.3f' % next(r['ratio'] for r in json.load(open(sys.argv[1])) if r['name'] == sys.argv[2]))" "$1" "$2"
}

for picture in exact received; do
  "$bench/png_restore_floor" default BENCH.KEY $picture.png floor-default.png
  "$bench/png_restore_floor" tools BENCH.KEY $picture.png floor-tools.png
  "$bin/picshuffle" --restore "${exact_option[@]}" BENCH.KEY $picture.png restored.png
  pixels floor-default.png default.tga
  pixels restored.png restored.tga
  cmp -s default.tga restored.tga || { echo "the restore of $picture.png differs from the floor's" >&2; exit 1; }
  cmp -s floor-tools.png restored.png || echo "  (the tools' floor writes other bytes than picshuffle: its setting is not the tools' one)"
  echo "== $picture.png ($(stat -c %s $picture.png) bytes): restored at libpng's default $(stat -c %s floor-default.png) bytes, at the tools' setting $(stat -c %s restored.png) bytes"
  commands=(
    "floor, libpng default" "$bench/png_restore_floor default BENCH.KEY $picture.png floor-default.png"
    "floor, tools' setting" "$bench/png_restore_floor tools BENCH.KEY $picture.png floor-tools.png"
    "$plain" "$bin/picshuffle --restore ${exact_option[*]} BENCH.KEY $picture.png restored.png"
  )
  if [ ${#exact_option[@]} -gt 0 ]; then
    commands+=("picshuffle --restore" "$bin/picshuffle --restore BENCH.KEY $picture.png restored.png")
  fi
  "$python" "$top/bench/cpu_time.py" --runs "$runs" --json "$work/$picture.json" "${commands[@]}"
  plain_ratio=$(ratio_of "$work/$picture.json" "$plain")
  tools_floor=$(ratio_of "$work/$picture.json" "floor, tools' setting")
  verdict "$plain / tools' floor" "$("$python" -c "print('%.3f' % ($plain_ratio / $tools_floor))")" 1.1
  verdict "$plain / default floor" "$plain_ratio" 0.4
  if [ ${#exact_option[@]} -gt 0 ] && [ $picture = exact ]; then
    verdict "picshuffle --restore (default) / default floor" "$(ratio_of "$work/$picture.json" "picshuffle --restore")" 0.4
  fi
done
exit $failed
