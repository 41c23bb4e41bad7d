import sys

SLOTS = 65536


def count(f):
    keys = [None] * SLOTS
    counts = [None] * SLOTS
    for i in range(SLOTS):
        counts[i] = 0
    total = distinct = 0
    for line in f:
        i = 0
        end = len(line)
        while i < end:
            c = line[i]
            if c == 32 or c == 10 or c == 9:
                i += 1
                continue
            start = i
            h = 0
            while i < end and not (line[i] == 32 or line[i] == 10 or line[i] == 9):
                h = (h * 31 + line[i]) % SLOTS
                i += 1
            word = line[start:i]
            while counts[h] != 0 and keys[h] != word:
                h = (h + 1) % SLOTS
            if counts[h] == 0:
                keys[h] = word
                distinct += 1
            counts[h] += 1
            total += 1
    return keys, counts, total, distinct


def most(keys, counts):
    best = 0
    for h in range(SLOTS):
        if counts[h] > counts[best]:
            best = h
    return keys[best], counts[best]


def main():
    with open(sys.argv[1], "rb") as f:
        keys, counts, total, distinct = count(f)
    word, n = most(keys, counts)
    print("%d words, %d distinct, the most frequent %s (%d times)" % (total, distinct, word.decode(), n))


main()
