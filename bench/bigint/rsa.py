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


def strong(n, a):
    d = n - 1
    while d % 2 == 0:
        d = d // 2
    x = modexp(a, d, n)
    if x == 1 or x == n - 1:
        return True
    d = d * 2
    while d < n - 1:
        x = x * x % n
        if x == n - 1:
            return True
        d = d * 2
    return False


def is_prime(n):
    b = 2
    while b <= 23:
        if not strong(n, b):
            return False
        b = 3 if b == 2 else b + 2
    return True


def next_prime(c):
    while not is_prime(c):
        c = c + 2
    return c


def inverse(e, f):
    r, s, t, u = f, e, 0, 1
    while s != 0:
        r, s, t, u = s, r % s, u, (t - (r // s) * u) % f
    return t % f


def main():
    k = int(sys.argv[1])
    s = 2 ** 511
    p = next_prime(s + 3 ** 300)
    q = next_prime(s + 7 ** 170)
    n = p * q
    d = inverse(65537, (p - 1) * (q - 1))
    g = 3 ** 600
    ok = 0
    total = 0
    i = 0
    while i < k:
        m = (i * g + 12345) % n
        c = modexp(m, 65537, n)
        w = modexp(c, d, n)
        if w == m:
            ok = ok + 1
        total = (total + c) % n
        i = i + 1
    print(p % 10 ** 20)
    print(q % 10 ** 20)
    print(ok)
    print(total)


main()
