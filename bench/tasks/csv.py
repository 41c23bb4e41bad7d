import sys

n = qty = total = 0
with open(sys.argv[1], "rb") as f:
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
print("%d rows, quantity %d, total %d" % (n, qty, total))
