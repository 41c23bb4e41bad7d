import sys

n = total = lo = hi = 0
with open(sys.argv[1], "rb") as f:
    for line in f:
        for word in line.split():
            v = int(word)
            n += 1
            total += v
            if v < lo:
                lo = v
            if hi < v:
                hi = v
print("%d numbers, sum %d, least %d, greatest %d" % (n, total, lo, hi))
