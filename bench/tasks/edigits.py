import sys


def terms(limit):
    m = 1
    f = 1
    while f < limit:
        m += 1
        f *= m
    return m


def digits(n, m):
    a = [None] * (m + 1)
    for i in range(m + 1):
        a[i] = 1
    out = "2."
    for k in range(n):
        carry = 0
        for i in range(m, 0, -1):
            x = a[i] * 10 + carry
            a[i] = x % (i + 1)
            carry = x // (i + 1)
        out += str(carry)
    return out


def main():
    n = int(sys.argv[1])
    print(digits(n, terms(10 ** (n + 1))))


main()
