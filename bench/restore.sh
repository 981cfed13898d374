#!/usr/bin/env bash
# Times a whole restore of the sample picture with hyperfine:
#   1. picmend (headless) beside restore_floor, the bare file work of a restore,
#      on the disk of $TMPDIR and on a tmpfs (/dev/shm, or FLOOR_TMPFS), with
#      the system calls of each counted by strace -f -c;
#   2. the terminal backend beside headless, both on a pseudo-terminal;
#   3. the window backend beside headless, under a virtual X server.
# Results go to build/bench/restore-*.md as well as the screen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
bin=$build/bin
out=$build/bench
sample=$build/share/picmend/sample.tga
runs=${RUNS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/start"
export DOS_DRIVE_C=$work/c
cd "$work/start"
echo BENCH | "$bin/permforge" >/dev/null
"$bin/picshuffle" BENCH.KEY "$sample" IN.TGA
cp BENCH.KEY PERSO.KEY
printf '%s\r\n' a b c d e f g IN.TGA i j OUT.TGA l m PERSO.KEY >"$DOS_DRIVE_C/mixolane.004"

PICMEND_VIDEO=headless "$bin/picmend"
cmp -s OUT.TGA "$sample" || { echo "the restore was wrong" >&2; exit 1; }

# The system calls a run makes, as strace -f -c counts them.
system_calls() {
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null
  awk '$NF == "total" { print $4 }' "$work/strace.txt"
}

# picmend and the floor side by side in one start directory.
beside_the_floor() {
  local where=$1 name=$2
  (
    cd "$where"
    rm -rf TMP
    echo "== picmend beside the bare file work, on $name ($(stat -f -c %T .))"
    echo "system calls: picmend $(PICMEND_VIDEO=headless system_calls "$bin/picmend")," \
      "restore_floor $(system_calls "$out/restore_floor")"
    PICMEND_VIDEO=headless hyperfine -N --warmup 5 --runs "$runs" \
      --export-markdown "$out/restore-floor-$name.md" \
      -n picmend "$bin/picmend" -n "file work only" "$out/restore_floor"
  )
}

beside_the_floor "$work/start" disk
tmpfs_root=${FLOOR_TMPFS:-/dev/shm}
if [ -d "$tmpfs_root" ] && [ -w "$tmpfs_root" ]; then
  memory=$(mktemp -d "$tmpfs_root/restore-bench-XXXXXX")
  trap 'rm -rf "$work" "$memory"' EXIT
  cp -r "$work/c" "$work/start" "$memory/"
  DOS_DRIVE_C=$memory/c beside_the_floor "$memory/start" tmpfs
fi

echo "== on a terminal: terminal backend beside headless"
hyperfine --warmup 3 --runs "$runs" --export-markdown "$out/restore-terminal.md" \
  -n headless "script -qec 'PICMEND_VIDEO=headless $bin/picmend' /dev/null" \
  -n terminal "script -qec 'PICMEND_VIDEO=terminal PICMEND_TERMINAL_GRAPHICS=symbols $bin/picmend' /dev/null"

if command -v Xvfb >/dev/null; then
  echo "== under a virtual X server: window backend beside headless"
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$work" "${memory:-}"' EXIT
  sleep 1
  # The same programs with no run configuration end right after the splash:
  # that is the cost of opening (and closing) each display by itself.
  mkdir -p "$work/empty-c"
  DISPLAY=:97 hyperfine -N --warmup 3 --runs "$runs" -i --export-markdown "$out/restore-window.md" \
    -n headless "env PICMEND_VIDEO=headless $bin/picmend" \
    -n window "env PICMEND_VIDEO=window $bin/picmend" \
    -n "headless, splash only" "env PICMEND_VIDEO=headless DOS_DRIVE_C=$work/empty-c $bin/picmend" \
    -n "window, splash only" "env PICMEND_VIDEO=window DOS_DRIVE_C=$work/empty-c $bin/picmend"
fi
