import sys


def gcd(a, b):
    while b != 0:
        a, b = b, a % b
    return a


def harmonic(n):
    p = 0
    q = 1
    k = 1
    while k <= n:
        r = p * k + q
        s = q * k
        g = gcd(r, s)
        p = r // g
        q = s // g
        k = k + 1
    return p, q


def main():
    sys.set_int_max_str_digits(0)
    n = int(sys.argv[1])
    p, q = harmonic(n)
    print(p)
    print(q)


main()
