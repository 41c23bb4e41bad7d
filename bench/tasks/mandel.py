import sys


def iterate(cr, ci):
    zr = zi = 0.0
    k = 0
    while k != 50:
        rr = zr * zr
        ii = zi * zi
        if 4.0 < rr + ii:
            break
        zi = 2.0 * zr * zi + ci
        zr = rr - ii + cr
        k += 1
    return k


def main():
    w = int(sys.argv[1])
    h = w // 2
    out = sys.stdout
    total = 0
    for y in range(h):
        ci = float(y) * 2.0 / float(h) - 1.0
        row = []
        for x in range(w):
            cr = float(x) * 3.0 / float(w) - 2.0
            k = iterate(cr, ci)
            total += k
            row.append("*" if k == 50 else " ")
        out.write("".join(row) + "\n")
    out.write("steps %d\n" % total)


main()
