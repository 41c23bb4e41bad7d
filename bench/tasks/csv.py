import sys


def sums(f):
    n = qty = total = 0
    f.readline()
    for line in f:
        field = 0
        value = 0
        q = 0
        for c in line:
            if c == 10:
                break
            if c == 44:
                if field == 2:
                    q = value
                field += 1
                value = 0
            else:
                value = value * 10 + c - 48
        n += 1
        qty += q
        total += q * value
    return n, qty, total


def main():
    with open(sys.argv[1], "rb") as f:
        n, qty, total = sums(f)
    print("%d rows, quantity %d, total %d" % (n, qty, total))


main()
