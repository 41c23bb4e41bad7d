import sys


def gcd(a, b):
    while b != 0:
        a, b = b, a % b
    return a


def harmonic(n):
    num = 0
    den = 1
    for k in range(1, n + 1):
        num = num * k + den
        den = den * k
        g = gcd(num, den)
        num = num // g
        den = den // g
    return num, den


def main():
    n = int(sys.argv[1])
    num, den = harmonic(n)
    a = str(num)
    b = str(den)
    print("H(%d) = %s.../...%s, %d digits over %d" % (n, a[:20], b[-20:], len(a), len(b)))


main()
