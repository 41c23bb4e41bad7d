import sys

lines = words = size = 0
with open(sys.argv[1], "rb") as f:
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
print(lines, words, size)
