import sys

word = sys.argv[2].encode()
out = sys.stdout.buffer
n = 0
with open(sys.argv[1], "rb") as f:
    for line in f:
        if word in line:
            out.write(line)
            n += 1
out.write(b"%d matching lines\n" % n)
