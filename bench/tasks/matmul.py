import sys


def matrix(n, f):
    m = []
    for i in range(n):
        row = []
        for j in range(n):
            row.append(f(i, j))
        m.append(row)
    return m


def product(a, b, n):
    c = []
    for i in range(n):
        row = []
        for j in range(n):
            s = 0
            for k in range(n):
                s += a[i][k] * b[k][j]
            row.append(s)
        c.append(row)
    return c


def total(c, n):
    s = 0
    for i in range(n):
        for j in range(n):
            s += c[i][j]
    return s


def main():
    n = int(sys.argv[1])
    a = matrix(n, lambda i, j: (i * j + i + 1) % 10)
    b = matrix(n, lambda i, j: (i + j * j) % 7)
    c = product(a, b, n)
    print(total(c, n), c[n - 1][n - 1])


main()
