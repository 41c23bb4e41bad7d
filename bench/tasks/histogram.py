import sys


def count(data):
    counts = [None] * 256
    for i in range(256):
        counts[i] = 0
    for c in data:
        counts[c] += 1
    return counts


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    counts = count(data)
    for i in range(256):
        if counts[i] != 0:
            print(i, counts[i])


main()
