import sys


def modexp(b, e, m):
    r = 1
    b = b % m
    while e != 0:
        if e % 2 == 1:
            r = r * b % m
        b = b * b % m
        e = e // 2
    return r


def main():
    n = int(sys.argv[1])
    m = 2 ** 521 - 1
    s = 0
    i = 0
    while i < n:
        s = (s + modexp(3 + i, m - 2 - i, m)) % m
        i = i + 1
    print(s)


main()
