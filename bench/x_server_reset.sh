#!/usr/bin/env bash
# What a window run pays for the run before it on a virtual X server: the
# bare window program (bench/bare_window.cpp: SDL2's video, one window of
# picmend's size, one frame) timed after a pause of 150 ms and straight after
# another run of itself, in wall time (medians of runs by turns,
# bench/cpu_time.py), on a virtual X server as it starts by default (which
# resets when its last client leaves, and compiles its keymap again) and on
# one started with -noreset, as bench/backends.sh starts it. Prints the
# medians and their difference for each: the time a window run waits for the
# server's reset after the run before it, which any SDL2 program pays and no
# desktop charges (its window manager keeps it from resetting). RUNS
# (default 30) runs of each.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
BUILD_DIR=$build "$top/scripts/build" >/dev/null
bare=$build/bench/bare_window
runs=${RUNS:-30}
python=/usr/bin/python3
command -v Xvfb >/dev/null || { echo "x_server_reset.sh: needs Xvfb" >&2; exit 1; }
work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a virtual X server with the options given and sets DISPLAY to it,
# once it is ready (it writes its display number then).
start_server() {
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$work/display" >/dev/null 2>&1 &
  server=$!
  read -r number <"$work/display"
  rm "$work/display"
  export DISPLAY=:$number
}

stop_server() {
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=
}

measure() {
  local label=$1
  shift
  start_server "$@"
  "$python" "$top/bench/cpu_time.py" --warmup 3 --runs "$runs" --json "$work/times.json" \
    "after a pause" "$bare" "straight after another" "$bare" pause "sleep 0.15" >/dev/null
  "$python" - "$work/times.json" "$label" <<'EOF'
import json, sys
walls = {r["name"]: r["wall_ms"] for r in json.load(open(sys.argv[1]))}
paused, following = walls["after a pause"], walls["straight after another"]
print("  %s: %.1f ms after a pause, %.1f ms straight after another run: %.1f ms waited for the run before" %
      (sys.argv[2], paused, following, following - paused))
EOF
  stop_server
}

echo "== the bare window program on a virtual X server"
measure "resetting server (the default)"
measure "server started with -noreset" -noreset
