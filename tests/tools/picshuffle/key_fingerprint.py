#!/usr/bin/env python3
"""Prints "NAME  XXXX-XXXX-XXXX-XXXX" for each key file named, from the key
file format alone: the 768 mirror flags follow the heading " Clef de second
niveau:", the 768 entries of the inverse table follow the heading that begins
"Clef de decryptage"; the numbers are separated by blanks, commas and line
ends. The fingerprint is the first 8 bytes of SHA-256 over the flags (one byte
each) and then the inverse entries (two bytes each, little-endian), as four
groups of four upper-case hex digits."""

import hashlib
import re
import sys

LINES = 768


def numbers_after(text, heading):
    start = text.index(heading) + len(heading)
    return [int(item) for item in re.findall(r"-?\d+", text[start:])][:LINES]


def fingerprint(path):
    text = open(path, "rb").read().decode("latin-1")
    flags = numbers_after(text, " Clef de second niveau:")
    inverse = numbers_after(text, "Clef de decryptage")
    assert len(flags) == LINES and len(inverse) == LINES
    digest = hashlib.sha256(bytes(flags) + b"".join(v.to_bytes(2, "little") for v in inverse)).hexdigest()
    code = digest[:16].upper()
    return "-".join(code[i:i + 4] for i in range(0, 16, 4))


for name in sys.argv[1:]:
    print(name + "  " + fingerprint(name))
