import sys


def fact(n):
    p = 1
    i = 2
    while i <= n:
        p = p * i
        i = i + 1
    return p


def digit_sum(s):
    t = 0
    for c in s:
        t = t + ord(c) - 48
    return t


def main():
    sys.set_int_max_str_digits(0)
    n = int(sys.argv[1])
    print(digit_sum(str(fact(n))))


main()
