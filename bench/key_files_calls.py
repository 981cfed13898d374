#!/usr/bin/env python3
"""File-system calls for one output of picshuffle --restore --key-dir.

The output is checked against every key in use (none may be replaced), by
the identity of each key file held in memory: the calls made for one output
must not grow with the number of keys. For 1, 20, 100 and 1,000 keys, a
watch (--key-dir KEYS --watch RX --into OUT --existing) restores 1 picture,
and then 11, under strace -f -c; the calls of the ten pictures more, divided
by ten, are the calls of one picture, of which those that touch files
(the kinds scripts/faults fails). Prints them per key count, and PASS when
the count at 1,000 keys is that at one key (within 1 call), else FAIL.

  key_files_calls.py BUILD_DIR [--keys 1,20,100,1000]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FILE_CALLS = {
    "open", "openat", "creat", "close", "read", "pread64", "readv", "preadv", "write", "pwrite64",
    "writev", "pwritev", "lseek", "stat", "lstat", "fstat", "newfstatat", "statx", "access",
    "faccessat", "faccessat2", "getdents64", "mkdir", "mkdirat", "rmdir", "unlink", "unlinkat",
    "rename", "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat", "readlink",
    "readlinkat", "chdir", "fchdir", "getcwd", "fsync", "fdatasync", "ftruncate", "fchmod",
    "fchmodat", "flock", "fallocate", "copy_file_range",
}
SUMMARY_LINE = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$")


def counts_of(summary_path):
    counts = {}
    with open(summary_path) as summary:
        for line in summary:
            match = SUMMARY_LINE.match(line)
            if match and match.group(2) != "total":
                counts[match.group(2)] = int(match.group(1))
    return counts


def traced_watch(build, keys, pictures, work):
    """The system calls of a watch that restores `pictures` pictures, by kind."""
    rx = os.path.join(work, "rx")
    out = os.path.join(work, "out")
    for folder in (rx, out):
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
    for index in range(pictures):
        shutil.copy(os.path.join(work, "IN.png"), os.path.join(rx, "p%03d.png" % index))
    summary = os.path.join(work, "strace.txt")
    tracer = subprocess.Popen(["strace", "-f", "-c", "-o", summary, os.path.join(build, "bin", "picshuffle"),
                               "--restore", "--key-dir", keys, "--watch", rx, "--into", out, "--existing"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for _ in range(pictures):
        if not tracer.stdout.readline():
            sys.exit("key_files_calls.py: the watch ended early")
    # The watch is strace's child: stop it as Ctrl-C would, and let strace sum up.
    with open("/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)) as children:
        watcher = int(children.read().split()[0])
    os.kill(watcher, signal.SIGINT)
    tracer.stdout.read()
    if tracer.wait() != 0:
        sys.exit("key_files_calls.py: the watch failed")
    return counts_of(summary)


def make_keys(build, keys, count):
    os.makedirs(keys, exist_ok=True)
    for index in range(len(os.listdir(keys)), count):
        subprocess.run([os.path.join(build, "bin", "permforge")], input=b"K%d\n" % index, cwd=keys, check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, DOS_DRIVE_C=keys))


parser = argparse.ArgumentParser()
parser.add_argument("build")
parser.add_argument("--keys", default="1,20,100,1000")
options = parser.parse_args()
build = os.path.abspath(options.build)
work = tempfile.mkdtemp(prefix="key-files-calls-")
try:
    per_count = {}
    for count in [int(text) for text in options.keys.split(",")]:
        keys = os.path.join(work, "keys-%d" % count)
        make_keys(build, keys, count)
        subprocess.run([os.path.join(build, "bench", "png_path_pictures"), os.path.join(keys, "K0.KEY"),
                        os.path.join(work, "IN.png"), os.path.join(work, "received.png")], check=True)
        one = traced_watch(build, keys, 1, work)
        eleven = traced_watch(build, keys, 11, work)
        calls = {name: (eleven.get(name, 0) - one.get(name, 0)) / 10 for name in set(one) | set(eleven)}
        file_calls = sum(value for name, value in calls.items() if name in FILE_CALLS)
        per_count[count] = file_calls
        busiest = sorted(((value, name) for name, value in calls.items() if name in FILE_CALLS), reverse=True)[:6]
        print("  %5d keys: %.1f file-system calls a picture (%s), %.1f system calls in all" %
              (count, file_calls, ", ".join("%s %.1f" % (name, value) for value, name in busiest),
               sum(calls.values())))
    fewest, most = min(per_count), max(per_count)
    grown = per_count[most] - per_count[fewest]
    print("  %d keys beside %d: %+.1f calls a picture (bound: at most 1) %s" %
          (most, fewest, grown, "PASS" if grown <= 1 else "FAIL"))
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(0 if grown <= 1 else 1)
