import sys


def gcd(u, v):
    while v != 0:
        u, v = v, u % v
    return u


def main():
    n = int(sys.argv[1])
    p = 7 ** 300
    q = 5 ** 350
    r = 3 ** 500
    t = 11 ** 230
    s = 0
    k = 1
    while k <= n:
        s = s + gcd(p * k + q, r * k + t)
        k = k + 1
    print(s)


main()
