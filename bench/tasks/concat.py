import sys


def build(n):
    s = ""
    for i in range(n):
        s += str(i) + " "
    return s


def main():
    s = build(int(sys.argv[1]))
    print("%d bytes, ending %s" % (len(s), s[-24:]))


main()
