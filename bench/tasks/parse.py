import sys


def scan(f):
    n = total = lo = hi = 0
    for line in f:
        for word in line.split():
            v = int(word)
            n += 1
            total += v
            if v < lo:
                lo = v
            if hi < v:
                hi = v
    return n, total, lo, hi


def main():
    with open(sys.argv[1], "rb") as f:
        n, total, lo, hi = scan(f)
    print("%d numbers, sum %d, least %d, greatest %d" % (n, total, lo, hi))


main()
