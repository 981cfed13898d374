#!/usr/bin/env python3
"""CPU time of whole program runs, side by side.

Runs each named command in turn, round after round (so that a change in the
load of a shared machine falls on all of them alike), and takes each run's
CPU time (user + system, of the process and its children) from wait4, and
its wall time. Prints one line a command: the median and the spread of its
CPU time in milliseconds, the mean of its user time (the kernel splits CPU
time into user and system time by samples at its clock ticks, so only a mean
over many runs tells it), the median wall time, and the CPU time's ratio to
the first command's.

  cpu_time.py [--runs N] [--warmup N] [--json FILE] [--cwd DIR] [--ignore-status] \\
      NAME 'COMMAND' [NAME 'COMMAND' ...]

A command is split as a shell would split words (shlex), and run without a
shell, its output thrown away; one that fails ends the measurement, unless
--ignore-status.
"""

import argparse
import json
import os
import shlex
import statistics
import sys
import time


IGNORE_STATUS = False


def cpu_of_run(argv):
    """The user, system and wall seconds of one run of argv."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                            (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0 and not IGNORE_STATUS:
        sys.exit("cpu_time.py: failed (exit status %d): %s" % (os.waitstatus_to_exitcode(status), shlex.join(argv)))
    return usage.ru_utime, usage.ru_stime, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--json")
    parser.add_argument("--cwd")
    parser.add_argument("--ignore-status", action="store_true")
    parser.add_argument("pairs", nargs="+")
    options = parser.parse_args()
    global IGNORE_STATUS
    IGNORE_STATUS = options.ignore_status
    if len(options.pairs) % 2 != 0:
        sys.exit("cpu_time.py: give a NAME and a COMMAND for each command")
    if options.cwd:
        os.chdir(options.cwd)
    names = options.pairs[0::2]
    commands = [shlex.split(command) for command in options.pairs[1::2]]
    for _ in range(options.warmup):
        for argv in commands:
            cpu_of_run(argv)
    times = [[] for _ in commands]
    for _ in range(options.runs):
        for index, argv in enumerate(commands):
            times[index].append(cpu_of_run(argv))
    results = []
    for name, runs in zip(names, times):
        cpu = [1000 * (user + system) for user, system, _ in runs]
        results.append({
            "name": name,
            "cpu_ms": statistics.median(cpu),
            "cpu_low_ms": min(cpu),
            "cpu_high_ms": max(cpu),
            "user_ms": statistics.mean(1000 * user for user, _, _ in runs),
            # The standard error of that mean: a run's user time is a count
            # of clock ticks, so the mean is known only to this much.
            "user_se_ms": (statistics.stdev(1000 * user for user, _, _ in runs) / len(runs) ** 0.5
                           if len(runs) > 1 else 0.0),
            "wall_ms": statistics.median(1000 * wall for _, _, wall in runs),
        })
    first = results[0]["cpu_ms"]
    width = max(len(name) for name in names)
    for result in results:
        result["ratio"] = result["cpu_ms"] / first
        print("  %-*s  CPU %7.2f ms (%.2f to %.2f), user %6.2f ms (mean), wall %7.2f ms, %.3f x %s" %
              (width, result["name"], result["cpu_ms"], result["cpu_low_ms"], result["cpu_high_ms"],
               result["user_ms"], result["wall_ms"], result["ratio"], names[0]))
    if options.json:
        with open(options.json, "w") as out:
            json.dump(results, out, indent=1)


if __name__ == "__main__":
    main()
