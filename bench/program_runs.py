"""The CPU time of a program run by a bench, its own and no one else's:
started without a copy of the bench (posix_spawn) and waited for with
wait4, its standard error thrown away."""

import os
import signal
import sys


def cpu_ms(usage):
    return 1000 * (usage.ru_utime + usage.ru_stime)


def spawn(argv, standard_output):
    """Starts argv with `standard_output` as its standard output."""
    with open(os.devnull, "wb") as null:
        return os.posix_spawn(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, standard_output, 1),
                                            (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])


def finished(pid, argv):
    """The CPU time of the run `pid` of argv, which must succeed."""
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s: failed (%d): %s" % (os.path.basename(sys.argv[0]), os.waitstatus_to_exitcode(status),
                                          " ".join(argv)))
    return cpu_ms(usage)


def run_once(argv):
    with open(os.devnull, "wb") as null:
        return finished(spawn(argv, null.fileno()), argv)


def run_watch(argv, pictures):
    """The CPU time of a watch that restores `pictures` pictures (a line each
    on its standard output), then is stopped with SIGINT."""
    read_end, write_end = os.pipe()
    pid = spawn(argv, write_end)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as lines:
        for _ in range(pictures):
            if not lines.readline():
                sys.exit("%s: the watch ended early: %s" % (os.path.basename(sys.argv[0]), " ".join(argv)))
        os.kill(pid, signal.SIGINT)
        lines.read()
    return finished(pid, argv)
