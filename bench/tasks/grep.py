import sys


def search(f, word, out):
    n = 0
    for line in f:
        if word in line:
            out.write(line)
            n += 1
    return n


def main():
    word = sys.argv[2].encode()
    out = sys.stdout.buffer
    with open(sys.argv[1], "rb") as f:
        n = search(f, word, out)
    out.write(b"%d matching lines\n" % n)


main()
