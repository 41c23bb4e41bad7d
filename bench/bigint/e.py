import sys


def series(n):
    t = 10 ** (n + 10)
    k = 1
    s = 0
    while t != 0:
        s = s + t
        t = t // k
        k = k + 1
    return s


def main():
    sys.set_int_max_str_digits(0)
    n = int(sys.argv[1])
    d = str(series(n) // 10 ** 10)
    print("2." + d[1:])


main()
