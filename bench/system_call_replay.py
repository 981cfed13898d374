#!/usr/bin/env python3
"""Writes a C program that makes the file system calls of a recorded run,
in the same order, with the same names, flags, sizes and offsets, and
nothing else: no work between them, and the C library alone (no C++ run
time). Beside the program that was recorded, it tells its system calls'
own cost from the work it does between them.

  system_call_replay.py TRACE OUT.c

TRACE is `strace -f -o TRACE PROGRAM` of one run. The calls from the first
getrandom on (the C++ run time's start is not the program's work) are
replayed; memory calls (brk, mmap) and the exit are the replaying program's
own. Descriptors are those the replay gets back from its own opens. A call
that opened, renamed, linked or removed something in the run and fails in
the replay ends it with exit status 1: the replay must run where the
program ran, in the state the program found.
"""

import re
import sys


def split_arguments(text):
    """The arguments of an strace line, split at the top-level commas."""
    parts, current, depth, quoted, escaped = [], "", 0, False, False
    for character in text:
        if quoted:
            current += character
            if escaped:
                escaped = False
            elif character == "\\":
                escaped = True
            elif character == '"':
                quoted = False
            continue
        if character == '"':
            quoted = True
        elif character in "{[":
            depth += 1
        elif character in "}]":
            depth -= 1
        elif character == "," and depth == 0:
            parts.append(current.strip())
            current = ""
            continue
        current += character
    parts.append(current.strip())
    return parts


class Replay:
    def __init__(self):
        self.lines = []
        self.descriptors = {}  # a descriptor of the run: the C expression of the replay's

    def fd(self, text):
        if text == "AT_FDCWD":
            return "AT_FDCWD"
        return self.descriptors.get(text, text)

    def checked(self, call):
        self.lines.append("if ((%s) != 0) fail(%d);" % (call, len(self.lines)))

    def opened(self, call, result):
        if result.startswith("-"):
            self.lines.append("%s;" % call)
            return
        slot = "fd[%s]" % result
        self.descriptors[result] = slot
        self.lines.append("if ((%s = %s) < 0) fail(%d);" % (slot, call, len(self.lines)))

    def add(self, name, a, result):
        fd = self.fd
        if name == "openat":
            mode = a[3] if len(a) > 3 else "0"
            self.opened("openat(%s, %s, %s, %s)" % (fd(a[0]), a[1], a[2], mode), result)
        elif name == "close":
            self.lines.append("close(%s);" % fd(a[0]))
        elif name == "pread64":
            self.lines.append("pread(%s, bytes, %s, %s);" % (fd(a[0]), a[2], a[3]))
        elif name == "pwrite64":
            self.lines.append("pwrite(%s, bytes, %s, %s);" % (fd(a[0]), a[2], a[3]))
        elif name == "read":
            self.lines.append("read(%s, bytes, %s);" % (fd(a[0]), a[2]))
        elif name == "write" and a[0] not in ("1", "2"):
            self.lines.append("write(%s, bytes, %s);" % (fd(a[0]), a[2]))
        elif name == "renameat2":
            self.checked("renameat2(%s, %s, %s, %s, %s)" % (fd(a[0]), a[1], fd(a[2]), a[3], a[4]))
        elif name == "renameat":
            self.checked("renameat(%s, %s, %s, %s)" % (fd(a[0]), a[1], fd(a[2]), a[3]))
        elif name == "unlinkat":
            self.checked("unlinkat(%s, %s, %s)" % (fd(a[0]), a[1], a[2]))
        elif name == "mkdirat":
            self.lines.append("mkdirat(%s, %s, %s);" % (fd(a[0]), a[1], a[2]))
        elif name == "linkat":
            source = a[1]
            match = re.fullmatch(r'"/proc/self/fd/(\d+)"', source)
            if match:
                self.lines.append('snprintf(path, sizeof path, "/proc/self/fd/%%d", %s);' % fd(match.group(1)))
                source = "path"
            self.checked("linkat(%s, %s, %s, %s, %s)" % (fd(a[0]), source, fd(a[2]), a[3], a[4]))
        elif name == "newfstatat":
            self.lines.append("fstatat(%s, %s, &status, %s);" % (fd(a[0]), a[1], a[3]))
        elif name == "readlink":
            self.lines.append("readlink(%s, path, sizeof path);" % a[0])
        elif name == "access":
            self.lines.append("access(%s, %s);" % (a[0], a[1]))
        elif name == "chdir":
            self.lines.append("if (chdir(%s) != 0) fail(%d);" % (a[0], len(self.lines)))
        elif name == "getcwd":
            self.lines.append("getcwd(path, sizeof path);")
        elif name == "getdents64":
            self.lines.append("syscall(SYS_getdents64, %s, entries, sizeof entries);" % fd(a[0]))
        elif name == "flock":
            self.lines.append("flock(%s, %s);" % (fd(a[0]), a[1]))
        elif name == "fchmod":
            self.lines.append("fchmod(%s, %s);" % (fd(a[0]), a[1]))
        elif name == "fdatasync":
            self.lines.append("fdatasync(%s);" % fd(a[0]))
        elif name == "fsync":
            self.lines.append("fsync(%s);" % fd(a[0]))
        elif name == "umask":
            self.lines.append("umask(%s);" % a[0])
        elif name == "getrandom":
            self.lines.append("getrandom(bytes, %s, 0);" % a[1])


PROLOGUE = """#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static unsigned char bytes[1 << 16];
static char entries[32768];
static char path[4096];
static int fd[1024];

static void fail(int call) {
    fprintf(stderr, "the replay's call %d failed\\n", call);
    exit(1);
}

int main(void) {
    struct stat status;
"""


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: system_call_replay.py TRACE OUT.c")
    replay = Replay()
    started = False
    call = re.compile(r"\d+\s+(\w+)\((.*)\)\s+= (-?\d+|\?)")
    for line in open(sys.argv[1]):
        match = call.match(line)
        if not match:
            continue
        name, arguments, result = match.groups()
        if not started:
            started = name == "getrandom"
            continue
        replay.add(name, split_arguments(arguments), result)
    if not started:
        sys.exit("system_call_replay.py: no getrandom call in %s: not an strace -f log of a run" % sys.argv[1])
    with open(sys.argv[2], "w") as out:
        out.write(PROLOGUE)
        for line in replay.lines:
            out.write("    %s\n" % line)
        out.write("    return 0;\n}\n")


if __name__ == "__main__":
    main()
