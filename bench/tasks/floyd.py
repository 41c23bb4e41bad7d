import sys

NONE = 1000000000


def graph(n):
    d = [0] * (n * n)
    x = 42
    for i in range(n * n):
        x = (x * 1103515245 + 12345) % 2147483648
        y = x // 65536
        if i // n == i % n:
            d[i] = 0
        elif y % 100 < 30:
            d[i] = 1 + y % 1000
        else:
            d[i] = NONE
    return d


def floyd(d, n):
    for k in range(n):
        c = k * n
        for i in range(n):
            r = i * n
            w = d[r + k]
            for j in range(n):
                s = w + d[c + j]
                if s < d[r + j]:
                    d[r + j] = s


def main():
    n = int(sys.argv[1])
    d = graph(n)
    floyd(d, n)
    total = 0
    unreached = 0
    for i in range(n * n):
        if d[i] < NONE:
            total += d[i]
        else:
            unreached += 1
    print("sum of shortest paths %d, pairs unreached %d, last %d" % (total, unreached, d[n * n - 1 - n]))


main()
