#!/usr/bin/env python3
"""Writes the input files of the task corpus into FOLDER, the same bytes on
every run (each file has a fixed seed of its own).

    gen.py FOLDER [--quick]

--quick writes files a hundredth of the size, for a smoke test.
"""
import random
import sys

LETTERS = "abcdefghijklmnopqrstuvwxyz"


def vocabulary(rng, count):
    """COUNT distinct lowercase words of 2 to 9 letters."""
    seen = set()
    words = []
    while len(words) < count:
        word = "".join(rng.choice(LETTERS) for _ in range(rng.randint(2, 9)))
        if word not in seen:
            seen.add(word)
            words.append(word)
    return words


def text(rng, words, size, needle=None, every=0):
    """Lines of 4 to 14 words, about one blank in ten doubled, to about SIZE
    bytes; with NEEDLE, about one line in EVERY holds it in place of a word."""
    lines = []
    total = 0
    while total < size:
        count = rng.randint(4, 14)
        line = rng.choices(words, k=count)
        if needle and rng.randrange(every) == 0:
            line[rng.randrange(count)] = needle
        gaps = rng.choices(("  ", " ", " ", " ", " ", " ", " ", " ", " ", " "), k=count - 1)
        parts = [line[0]]
        for gap, word in zip(gaps, line[1:]):
            parts.append(gap)
            parts.append(word)
        parts.append("\n")
        lines.append("".join(parts))
        total += len(lines[-1])
    return "".join(lines).encode()


def csv_rows(rng, words, rows):
    """A header, then rows id,region,qty,price of integers and a word."""
    regions = words[:12]
    out = ["id,region,qty,price\n"]
    for i in range(rows):
        out.append("%d,%s,%d,%d\n" % (100000 + i, rng.choice(regions), rng.randint(1, 999), rng.randint(1, 99999)))
    return "".join(out).encode()


def numbers(rng, count, per_line):
    """COUNT integers from -10^6 to 10^6, PER_LINE to a line."""
    out = []
    for start in range(0, count, per_line):
        line = [str(rng.randint(-1000000, 1000000)) for _ in range(min(per_line, count - start))]
        out.append(" ".join(line) + "\n")
    return "".join(out).encode()


def keys(rng, words, count):
    """COUNT lines of two words joined, in no order."""
    return "".join(rng.choice(words) + rng.choice(words) + "\n" for _ in range(count)).encode()


def skewed_bytes(rng, size):
    """SIZE bytes drawn unevenly: printable ones mostly, every value some."""
    table = bytes(rng.randrange(32, 127) if rng.randrange(3) else rng.randrange(256) for _ in range(4096))
    return bytes(table[i] for i in rng.choices(range(4096), k=size))


def main():
    if len(sys.argv) < 2 or sys.argv[2:] not in ([], ["--quick"]):
        sys.exit(__doc__)
    folder = sys.argv[1]
    scale = 100 if sys.argv[2:] else 1
    words = vocabulary(random.Random(1), 5000)
    files = {
        "words.txt": lambda: text(random.Random(2), words, 4000000 // scale),
        "data.csv": lambda: csv_rows(random.Random(3), words, 150000 // scale),
        "numbers.txt": lambda: numbers(random.Random(4), 660000 // scale, 12),
        "keys.txt": lambda: keys(random.Random(5), words, 60000 // scale),
        "haystack.txt": lambda: text(random.Random(6), words, 40000000 // scale, "needle", 700),
        "bytes.bin": lambda: skewed_bytes(random.Random(7), 3000000 // scale),
        "b64.bin": lambda: skewed_bytes(random.Random(8), 1000000 // scale),
    }
    for name, make in files.items():
        with open("%s/%s" % (folder, name), "wb") as out:
            out.write(make())


main()
