#!/usr/bin/env bash
# What showing the restore costs: picmend's whole run of the sample picture
# with the window backend (under a virtual X server) and with the terminal
# backend (Unicode symbols, on a pseudo-terminal made by script), beside the
# headless run in the same place, in wall time (medians of runs by turns,
# bench/cpu_time.py). Each backend's
# own start (loading its library, opening the window or the terminal
# picture, and closing it) is measured alone, as a run that ends after the
# splash (no run configuration: a fatal report, which does not wait for a key
# with standard input redirected), beside headless doing the same; it is
# taken off. What is left is what the presentation adds to the restore's work:
#   (backend - headless) - (backend's splash only - headless splash only)
# Prints it for each backend with PASS or FAIL against 10 ms; exit status 1
# when one fails. RUNS (default 30) runs of each; results also in
# build/bench/backend-*.json.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
bin=$build/bin
out=$build/bench
runs=${RUNS:-30}
bound_ms=10
python=/usr/bin/python3
work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/c" "$work/start" "$work/empty-c" "$out"
export DOS_DRIVE_C=$work/c
cd "$work/start"
echo BENCH | "$bin/permforge" >/dev/null
"$bin/picshuffle" BENCH.KEY "$build/share/picmend/sample.tga" IN.TGA
printf '%s\r\n' a b c d e f g IN.TGA i j OUT.TGA l m BENCH.KEY >"$DOS_DRIVE_C/mixolane.004"
PICMEND_VIDEO=headless "$bin/picmend"
cmp -s OUT.TGA "$build/share/picmend/sample.tga" || { echo "the restore was wrong" >&2; exit 1; }

failed=0
# added JSON: the presentation's cost in ms from bench/cpu_time.py's figures
# of the four runs, in the order: backend, headless, backend splash only,
# headless splash only.
added() {
  "$python" - "$1" "$bound_ms" <<'EOF'
import json, sys
walls = [r["wall_ms"] for r in json.load(open(sys.argv[1]))]
backend, headless, backend_alone, headless_alone = walls
start = backend_alone - headless_alone
cost = (backend - headless) - start
bound = float(sys.argv[2])
print("  whole run %.1f ms beside headless %.1f ms; its own start %.1f ms (splash only %.1f beside %.1f); "
      "the presentation adds %.1f ms (bound %g ms) %s" %
      (backend, headless, start, backend_alone, headless_alone, cost, bound, "PASS" if cost <= bound else "FAIL"))
sys.exit(0 if cost <= bound else 1)
EOF
}

echo "== the terminal backend (symbols) on a pseudo-terminal, beside headless there"
terminal="PICMEND_VIDEO=terminal PICMEND_TERMINAL_GRAPHICS=symbols"
"$python" "$top/bench/cpu_time.py" --warmup 3 --runs "$runs" --ignore-status --json "$out/backend-terminal.json" \
  terminal "script -qec '$terminal $bin/picmend' /dev/null" \
  headless "script -qec 'PICMEND_VIDEO=headless $bin/picmend' /dev/null" \
  "terminal, splash only" "script -qec '$terminal DOS_DRIVE_C=$work/empty-c $bin/picmend </dev/null' /dev/null" \
  "headless, splash only" "script -qec 'PICMEND_VIDEO=headless DOS_DRIVE_C=$work/empty-c $bin/picmend </dev/null' /dev/null" \
  >/dev/null
added "$out/backend-terminal.json" || failed=1

if command -v Xvfb >/dev/null; then
  echo "== the window backend under a virtual X server, beside headless"
  # -noreset: a desktop's X server goes on serving its window manager and
  # panels when a program leaves it. A virtual server left without clients
  # resets instead, compiling its keymap again (xkbcomp, some 20 ms), and a
  # window run started meanwhile waits for that: the full window run, which
  # follows the splash-only one within a few ms, would pay for the server's
  # reset after it, the splash-only run (after a whole headless run) not.
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  # A run without a run configuration ends after the splash, with status 255.
  DISPLAY=:97 "$python" "$top/bench/cpu_time.py" --warmup 3 --runs "$runs" --ignore-status \
    --json "$out/backend-window.json" \
    window "env PICMEND_VIDEO=window $bin/picmend" \
    headless "env PICMEND_VIDEO=headless $bin/picmend" \
    "window, splash only" "env PICMEND_VIDEO=window DOS_DRIVE_C=$work/empty-c $bin/picmend" \
    "headless, splash only" "env PICMEND_VIDEO=headless DOS_DRIVE_C=$work/empty-c $bin/picmend" \
    >/dev/null
  added "$out/backend-window.json" || failed=1
else
  echo "== no Xvfb: the window backend is not measured (FAIL)"
  failed=1
fi
exit $failed
