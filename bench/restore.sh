#!/usr/bin/env bash
# Times a whole restore of the sample picture: picmend (headless) beside
# restore_floor, the bare file work of a restore, on the disk of $TMPDIR and
# on a tmpfs (/dev/shm, or FLOOR_TMPFS), run by turns (bench/cpu_time.py),
# with the system calls of each counted by strace -f -c. Prints for each
# file system the ratio of picmend's CPU time to the floor's (median; bound
# 1.1) and of its user time (mean, with its standard error; bound 2), each
# with PASS or FAIL, and the wall times; the exit status is 1 when one fails.
# Beside them runs a replay of picmend's own system calls, recorded by strace
# and made again by a C program with nothing between them
# (bench/system_call_replay.py): what picmend's file work costs the kernel,
# so that what it spends beyond the replay is its own work.
# The display backends beside headless: bench/backends.sh. Results also go to
# build/bench/restore-floor-*.json.
#   RUNS (default 200) runs of each. The kernel tells a run's user time from
# its clock ticks (4 ms apart here): a run of a few milliseconds of user time
# gets none or one, and only the mean of many runs tells it. At 40 runs the
# ratio of two such means moves by a quarter from round to round.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
bin=$build/bin
out=$build/bench
sample=$build/share/picmend/sample.tga
runs=${RUNS:-200}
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

failed=0
# The ratios of bench/cpu_time.py's figures of picmend and the floor, with verdicts.
ratios() {
  /usr/bin/python3 - "$1" <<'EOF2'
import json, sys
picmend, floor, replay = json.load(open(sys.argv[1]))
cpu_ratio = picmend["cpu_ms"] / floor["cpu_ms"]
user_ratio = picmend["user_ms"] / floor["user_ms"]
# The ratio's standard error, from the two means' (relative errors added in
# quadrature).
user_error = user_ratio * ((picmend["user_se_ms"] / picmend["user_ms"]) ** 2 +
                           (floor["user_se_ms"] / floor["user_ms"]) ** 2) ** 0.5
print("  CPU time: picmend %.1f ms, the floor %.1f ms: %.3f x (bound 1.1) %s" %
      (picmend["cpu_ms"], floor["cpu_ms"], cpu_ratio, "PASS" if cpu_ratio <= 1.1 else "FAIL"))
print("  user time: picmend %.2f ± %.2f ms, the floor %.2f ± %.2f ms: %.2f ± %.2f x (bound 2) %s" %
      (picmend["user_ms"], picmend["user_se_ms"], floor["user_ms"], floor["user_se_ms"], user_ratio, user_error,
       "PASS" if user_ratio <= 2 else "FAIL"))
print("  picmend's system calls replayed alone: %.1f ms, %.3f x the floor; picmend beyond them: %.1f ms" %
      (replay["cpu_ms"], replay["cpu_ms"] / floor["cpu_ms"], picmend["cpu_ms"] - replay["cpu_ms"]))
print("  wall time: picmend %.1f ms, the floor %.1f ms: %.3f x" %
      (picmend["wall_ms"], floor["wall_ms"], picmend["wall_ms"] / floor["wall_ms"]))
sys.exit(0 if cpu_ratio <= 1.1 and user_ratio <= 2 else 1)
EOF2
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
    PICMEND_VIDEO=headless strace -f -o "$work/picmend-$name.trace" "$bin/picmend" >/dev/null
    /usr/bin/python3 "$top/bench/system_call_replay.py" "$work/picmend-$name.trace" "$work/replay-$name.c"
    "${CC:-cc}" -O2 -o "$work/replay-$name" "$work/replay-$name.c"
    PICMEND_VIDEO=headless /usr/bin/python3 "$top/bench/cpu_time.py" --warmup 5 --runs "$runs" \
      --json "$out/restore-floor-$name.json" picmend "$bin/picmend" "file work only" "$out/restore_floor" \
      "picmend's system calls alone" "$work/replay-$name"
    ratios "$out/restore-floor-$name.json"
  )
}

beside_the_floor "$work/start" disk || failed=1
tmpfs_root=${FLOOR_TMPFS:-/dev/shm}
if [ -d "$tmpfs_root" ] && [ -w "$tmpfs_root" ]; then
  memory=$(mktemp -d "$tmpfs_root/restore-bench-XXXXXX")
  trap 'rm -rf "$work" "$memory"' EXIT
  cp -r "$work/c" "$work/start" "$memory/"
  DOS_DRIVE_C=$memory/c beside_the_floor "$memory/start" tmpfs || failed=1
fi
exit $failed
