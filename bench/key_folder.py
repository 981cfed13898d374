#!/usr/bin/env python3
"""picshuffle --restore --key-dir with 1, 20, 100 and 1,000 keys, beside the
bare PNG restore at libpng's default (png_restore_floor default).

In CPU time (user + system, from wait4), side by side round after round:

  one-shot   picshuffle --restore --key-dir KEYS IN.png OUT.png, one process
             from start to end (reading the keys included);
  watch      picshuffle --restore --key-dir KEYS --watch RX --into OUT
             --existing, a picture's share: the CPU time of a watch that
             restores PICTURES pictures less that of one that restores one,
             over PICTURES - 1 (the keys are read once, by both).

IN.png is a shuffled photograph as sent, a PNG received byte for byte; its
key is one of the folder's, the others are random keys written here (a
random permutation of the 768 lines and a random mirror flag a line, in the
key file's layout). Each count prints its ratios to the floor and PASS or
FAIL against 1.5 (one-shot) and 0.5 (watch); the exit status is 1 when one
fails.

  key_folder.py BUILD_DIR [--runs N] [--pictures N] [--counts 1,20,100,1000]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

ONE_SHOT_BOUND = 1.5
WATCH_BOUND = 0.5

TITLE = b" Clef de cryptage pour SSTV TESSELOR version 4.0\r\n"
MIRROR_HEADING = b" Clef de second niveau:\r\n"
PERMUTATION_HEADING = b" Clef de premier niveau:\r\n"
INVERSE_HEADING = b"Clef de decryptage (fonction r\x82ciproque) :\r\n"


def numbers(values):
    return b"".join(b" %d " % value for value in values)


def key_file_bytes(generator):
    """A sound key file: a random permutation, its inverse and random flags."""
    permutation = list(range(768))
    generator.shuffle(permutation)
    inverse = [0] * 768
    for line, destination in enumerate(permutation):
        inverse[destination] = line
    flags = [generator.randrange(2) for _ in range(768)]
    return (TITLE + MIRROR_HEADING + numbers(flags) + b"\r\n" + PERMUTATION_HEADING + numbers(permutation) +
            b"\r\n" + INVERSE_HEADING + numbers(inverse))


# The runs timed, from the module beside this script.
from program_runs import run_once, run_watch


parser = argparse.ArgumentParser()
parser.add_argument("build")
parser.add_argument("--runs", type=int, default=20)
parser.add_argument("--pictures", type=int, default=20)
parser.add_argument("--counts", default="1,20,100,1000")
options = parser.parse_args()
options.build = os.path.abspath(options.build)
counts = [int(count) for count in options.counts.split(",")]
picshuffle = os.path.join(options.build, "bin", "picshuffle")
floor = [os.path.join(options.build, "bench", "png_restore_floor"), "default", "BENCH.KEY", "IN.png", "floor.png"]
work = tempfile.mkdtemp(prefix="key-folder-")
passed = True
try:
    os.chdir(work)
    env = dict(os.environ, DOS_DRIVE_C=work)
    subprocess.run([os.path.join(options.build, "bin", "permforge")], input=b"BENCH\n", env=env, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(options.build, "bench", "png_path_pictures"), "BENCH.KEY", "IN.png",
                    "received.png"], check=True)
    generator = random.Random(20261226)
    for count in counts:
        folder = "keys%d" % count
        os.mkdir(folder)
        shutil.copy("BENCH.KEY", os.path.join(folder, "BENCH.KEY"))
        for index in range(count - 1):
            with open(os.path.join(folder, "K%04d.KEY" % index), "wb") as key:
                key.write(key_file_bytes(generator))
        os.mkdir("rx%d" % count)
        for index in range(options.pictures):
            shutil.copy("IN.png", os.path.join("rx%d" % count, "p%03d.png" % index))
        os.mkdir("one%d" % count)
        os.mkdir("rx%d-one" % count)
        shutil.copy("IN.png", os.path.join("rx%d-one" % count, "p000.png"))

    def one_shot(count):
        return [picshuffle, "--restore", "--key-dir", "keys%d" % count, "IN.png", "OUT.png"]

    def watch(count, pictures):
        received = "rx%d" % count if pictures > 1 else "rx%d-one" % count
        out = "out%d-%d" % (count, pictures)
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        return [picshuffle, "--restore", "--key-dir", "keys%d" % count, "--watch", received, "--into", out,
                "--existing"]

    # The restore must be the floor's, and the key found.
    run_once(floor)
    for count in counts:
        run_once(one_shot(count))
        subprocess.run([os.path.join(options.build, "bin", "picconv"), "from-png", "OUT.png", "out.tga"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([os.path.join(options.build, "bin", "picconv"), "from-png", "floor.png", "floor.tga"],
                       check=True, stdout=subprocess.DEVNULL)
        if not open("out.tga", "rb").read() == open("floor.tga", "rb").read():
            sys.exit("key_folder.py: the restore with %d keys differs from the floor's" % count)

    floor_ms = []
    one_ms = {count: [] for count in counts}
    for _ in range(options.runs):
        floor_ms.append(run_once(floor))
        for count in counts:
            one_ms[count].append(run_once(one_shot(count)))
    watch_ms = {count: [] for count in counts}
    for _ in range(max(3, options.runs // 4)):
        floor_ms.append(run_once(floor))
        for count in counts:
            many = run_watch(watch(count, options.pictures), options.pictures)
            one = run_watch(watch(count, 1), 1)
            watch_ms[count].append((many - one) / (options.pictures - 1))
    floor_median = statistics.median(floor_ms)
    print("== the floor (png_restore_floor default): %.2f ms CPU (median of %d)" % (floor_median, len(floor_ms)))
    for count in counts:
        one = statistics.median(one_ms[count])
        ratio = one / floor_median
        ok = ratio <= ONE_SHOT_BOUND
        passed = passed and ok
        print("  --key-dir of %d keys, one process: %.2f ms CPU: %.3f x (bound %.1f) %s" %
              (count, one, ratio, ONE_SHOT_BOUND, "PASS" if ok else "FAIL"))
        share = statistics.median(watch_ms[count])
        ratio = share / floor_median
        ok = ratio <= WATCH_BOUND
        passed = passed and ok
        print("  --key-dir of %d keys, a picture in the watch: %.2f ms CPU: %.3f x (bound %.1f) %s" %
              (count, share, ratio, WATCH_BOUND, "PASS" if ok else "FAIL"))
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(0 if passed else 1)
