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


def text(rng, words, size, needle=None, every=0, weights=None):
    """Lines of 4 to 14 words, about one blank in ten doubled, to about SIZE
    bytes; with NEEDLE, about one line in EVERY holds it in place of a word;
    with WEIGHTS, words drawn as often as their weights say."""
    lines = []
    total = 0
    while total < size:
        count = rng.randint(4, 14)
        line = rng.choices(words, weights, k=count)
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


def integers(rng, count):
    """COUNT integers from -10^6 to 10^6, one a line."""
    return "".join("%d\n" % rng.randint(-1000000, 1000000) for _ in range(count)).encode()


def keys(rng, words, count):
    """COUNT lines of two words joined, in no order."""
    return "".join(rng.choice(words) + rng.choice(words) + "\n" for _ in range(count)).encode()


def skewed_bytes(rng, size):
    """SIZE bytes drawn unevenly: printable ones mostly, every value some."""
    table = bytes(rng.randrange(32, 127) if rng.randrange(3) else rng.randrange(256) for _ in range(4096))
    return bytes(table[i] for i in rng.choices(range(4096), k=size))


def expression(rng, depth):
    """A random expression of integers 0 to 99 with + - * and parentheses,
    nesting at most DEPTH deep: its text, its value and its operator (None
    for a number). An operand is bare where precedence allows it, else (and
    now and then anyway) in parentheses; no part reaches 10^6."""
    if depth == 0 or rng.randrange(4) == 0:
        v = rng.randrange(100)
        return str(v), v, None
    left, a, left_op = expression(rng, depth - 1)
    right, b, right_op = expression(rng, depth - 1)
    op = rng.choice("+-*")
    if op == "*" and abs(a * b) >= 10 ** 6:
        op = "+"
    value = a + b if op == "+" else a - b if op == "-" else a * b
    left_bare = left_op is None or op != "*" or left_op == "*"
    right_bare = right_op is None or (op != "*" and right_op == "*")
    if left_op is not None and (not left_bare or rng.randrange(3) == 0):
        left = "(" + left + ")"
    if right_op is not None and (not right_bare or rng.randrange(3) == 0):
        right = "(" + right + ")"
    return left + op + right, value, op


def expressions(rng, count):
    """COUNT lines, each an expression."""
    return "".join(expression(rng, 5)[0] + "\n" for _ in range(count)).encode()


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
        "ints.txt": lambda: integers(random.Random(12), 200000 // scale),
        "haystack.txt": lambda: text(random.Random(6), words, 40000000 // scale, "needle", 700),
        "bytes.bin": lambda: skewed_bytes(random.Random(7), 3000000 // scale),
        "b64.bin": lambda: skewed_bytes(random.Random(8), 1000000 // scale),
        "prose.txt": lambda: text(random.Random(9), words, 2000000 // scale,
                                  weights=[1 / (rank + 1) for rank in range(len(words))]),
        "exprs.txt": lambda: expressions(random.Random(10), 50000 // scale),
    }
    for name, make in files.items():
        with open("%s/%s" % (folder, name), "wb") as out:
            out.write(make())


main()
