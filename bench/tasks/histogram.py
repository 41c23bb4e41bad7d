import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
counts = [None] * 256
for i in range(256):
    counts[i] = 0
for c in data:
    counts[c] += 1
for i in range(256):
    if counts[i] != 0:
        print(i, counts[i])
