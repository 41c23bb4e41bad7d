import sys


def fact(n):
    p = 1
    i = 2
    while i <= n:
        p = p * i
        i = i + 1
    return p


def digit_sum(p):
    t = 0
    while p != 0:
        t = t + p % 10
        p = p // 10
    return t


def main():
    n = int(sys.argv[1])
    print(digit_sum(fact(n)))


main()
