#!/usr/bin/env python3
"""picshuffle --restore into a folder of many files, beside an empty folder.

In CPU time (user + system, from wait4), side by side round after round:

  one-shot   picshuffle --restore KEY IN.png FOLDER/OUT.png, one process;
  watch      picshuffle --restore KEY --watch RX --into FOLDER --existing,
             restoring PICTURES pictures, then ended with SIGINT once it has
             printed a line for each.

FOLDER is empty, or holds FILES other files (50,000 by default, empty files
of names like an SSTV program's). Each prints the ratio of the big folder to
the empty one and PASS or FAIL against 1.1; the exit status is 1 when one
fails.

  big_folder.py BUILD_DIR [--runs N] [--files N] [--pictures N] [--where DIR]

The folders are made in DIR (default $TMPDIR or /tmp): its file system is the
one measured.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

BOUND = 1.1


# The runs timed, from the module beside this script.
from program_runs import run_once, run_watch


def fill(folder, files):
    for index in range(files):
        open(os.path.join(folder, "rx%06d.restored.png" % index), "wb").close()


def verdict(name, empty, big):
    ratio = statistics.median(big) / statistics.median(empty)
    ok = ratio <= BOUND
    print("  %s: empty folder %.2f ms, %d files %.2f ms CPU (medians): %.3f x (bound %.1f) %s" %
          (name, statistics.median(empty), options.files, statistics.median(big), ratio, BOUND,
           "PASS" if ok else "FAIL"))
    return ok


parser = argparse.ArgumentParser()
parser.add_argument("build")
parser.add_argument("--runs", type=int, default=30)
parser.add_argument("--files", type=int, default=50000)
parser.add_argument("--pictures", type=int, default=20)
parser.add_argument("--where", default=tempfile.gettempdir())
options = parser.parse_args()
options.build = os.path.abspath(options.build)
picshuffle = os.path.join(options.build, "bin", "picshuffle")
work = tempfile.mkdtemp(prefix="big-folder-", dir=options.where)
try:
    os.chdir(work)
    env = dict(os.environ, DOS_DRIVE_C=work)
    subprocess.run([os.path.join(options.build, "bin", "permforge")], input=b"BENCH\n", env=env, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(options.build, "bench", "png_path_pictures"), "BENCH.KEY", "IN.png",
                    "received.png"], check=True)
    os.mkdir("empty")
    os.mkdir("big")
    fill("big", options.files)
    os.mkdir("rx")
    for index in range(options.pictures):
        shutil.copy("IN.png", os.path.join("rx", "p%03d.png" % index))
    print("== on %s, in %s" % (subprocess.run(["stat", "-f", "-c", "%T", work], capture_output=True,
                                              text=True).stdout.strip(), options.where))

    one_shot = {"empty": [], "big": []}
    watch = {"empty": [], "big": []}
    for _ in range(2):  # warm-up
        for folder in ("empty", "big"):
            run_once([picshuffle, "--restore", "BENCH.KEY", "IN.png", folder + "/OUT.png"])
    for _ in range(options.runs):
        for folder in ("empty", "big"):
            one_shot[folder].append(run_once([picshuffle, "--restore", "BENCH.KEY", "IN.png", folder + "/OUT.png"]))
    # A watch takes some 20 restores: half as many rounds as the one-shot
    # restore; fewer, and a change of the machine's speed during a few of
    # them decides the median.
    for _ in range(max(3, options.runs // 2)):
        for folder in ("empty", "big"):
            watch[folder].append(run_watch([picshuffle, "--restore", "BENCH.KEY", "--watch", "rx", "--into",
                                            folder, "--existing"], options.pictures))
    passed = verdict("one-shot restore", one_shot["empty"], one_shot["big"])
    passed = verdict("watch, %d pictures" % options.pictures, watch["empty"], watch["big"]) and passed
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(0 if passed else 1)
