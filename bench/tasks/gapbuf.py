import sys

GAP = 65536
WINDOW = 200000


def next_random(x):
    return (x * 1103515245 + 12345) % 2147483648


def edit(buf, g, e, edits):
    x = 7
    for k in range(edits):
        x = next_random(x)
        r = x // 65536 % 100
        x = next_random(x)
        y = x // 65536
        if r < 55:
            p = g + y % 1001 - 500
            length = len(buf) - (e - g)
            if p < 0:
                p = 0
            if p > length:
                p = length
            if p < g:
                n = g - p
                buf[e - n:e] = buf[p:g]
                g = p
                e -= n
            elif p > g:
                n = p - g
                buf[g:p] = buf[e:e + n]
                g = p
                e += n
        elif r < 80:
            letter = 97 + y % 26
            for i in range(1 + y % 8):
                if g < e:
                    buf[g] = letter
                    g += 1
        else:
            e = min(e + 1 + y % 8, len(buf))
    return g, e


def window_hash(buf, g, e):
    h = 0
    size = min(WINDOW, len(buf) - (e - g))
    first = min(g, size)
    for i in range(first):
        h = (h * 31 + buf[i]) % 1000000007
    for i in range(e, e + size - first):
        h = (h * 31 + buf[i]) % 1000000007
    return h


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    edits = int(sys.argv[2])
    buf = bytearray(b" " * GAP) + bytearray(data)
    g, e = edit(buf, 0, GAP, edits)
    print("length %d, cursor %d, hash %d" % (len(buf) - (e - g), g, window_hash(buf, g, e)))


main()
