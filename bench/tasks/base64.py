import sys

TABLE = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def encode(data):
    table = TABLE
    out = bytearray()
    col = 0
    for i in range(0, len(data), 3):
        group = data[i:i + 3]
        v = group[0] << 16
        if len(group) > 1:
            v |= group[1] << 8
        if len(group) > 2:
            v |= group[2]
        out.append(table[v >> 18])
        out.append(table[(v >> 12) & 63])
        out.append(table[(v >> 6) & 63] if len(group) > 1 else 61)
        out.append(table[v & 63] if len(group) > 2 else 61)
        col += 4
        if col == 76:
            out.append(10)
            col = 0
    if col:
        out.append(10)
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    sys.stdout.buffer.write(encode(data))


main()
