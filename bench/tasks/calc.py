import sys


def expr(s, i):
    v, i = term(s, i)
    while s[i] == 43 or s[i] == 45:
        op = s[i]
        w, i = term(s, i + 1)
        v = v + w if op == 43 else v - w
    return v, i


def term(s, i):
    v, i = factor(s, i)
    while s[i] == 42:
        w, i = factor(s, i + 1)
        v = v * w
    return v, i


def factor(s, i):
    if s[i] == 40:
        v, i = expr(s, i + 1)
        return v, i + 1
    v = 0
    while 48 <= s[i] <= 57:
        v = v * 10 + s[i] - 48
        i += 1
    return v, i


def evaluate(f):
    n = total = lo = hi = 0
    for line in f:
        v, _ = expr(line, 0)
        n += 1
        total += v
        if v < lo:
            lo = v
        if hi < v:
            hi = v
    return n, total, lo, hi


def main():
    with open(sys.argv[1], "rb") as f:
        n, total, lo, hi = evaluate(f)
    print("%d expressions, sum %d, least %d, greatest %d" % (n, total, lo, hi))


main()
