import sys


def loop(n):
    s = 0
    for i in range(n):
        s += i
    return s


def main():
    print(loop(int(sys.argv[1]) if len(sys.argv) > 1 else 300000))


main()
