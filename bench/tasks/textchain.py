import sys


def build(n):
    s = ""
    for k in range(n):
        s += "id " + str(k) + " = " + str(k * k) + "\n"
    return s


def main():
    sys.stdout.write(build(int(sys.argv[1])))


main()
