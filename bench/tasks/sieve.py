import sys


def sieve(n):
    flags = [None] * (n + 1)
    for i in range(n + 1):
        flags[i] = 1
    p = 2
    while p * p <= n:
        if flags[p] == 1:
            i = p * p
            while i <= n:
                flags[i] = 0
                i += p
        p += 1
    return flags


def count(flags, n):
    c = 0
    for i in range(2, n + 1):
        c += flags[i]
    return c


def main():
    n = int(sys.argv[1])
    print(count(sieve(n), n))


main()
