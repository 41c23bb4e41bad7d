import sys


def count(f):
    lines = words = size = 0
    for line in f:
        lines += 1
        size += len(line)
        gap = True
        for c in line:
            if c == 32 or c == 10 or c == 9:
                gap = True
            else:
                if gap:
                    words += 1
                gap = False
    return lines, words, size


def main():
    with open(sys.argv[1], "rb") as f:
        lines, words, size = count(f)
    print(lines, words, size)


main()
