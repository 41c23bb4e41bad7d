import sys


def matrix(n, f):
    m = []
    for i in range(n):
        row = []
        for j in range(n):
            row.append(f(i, j))
        m.append(row)
    return m


n = int(sys.argv[1])
a = matrix(n, lambda i, j: (i * j + i + 1) % 10)
b = matrix(n, lambda i, j: (i + j * j) % 7)
c = []
for i in range(n):
    row = []
    for j in range(n):
        s = 0
        for k in range(n):
            s += a[i][k] * b[k][j]
        row.append(s)
    c.append(row)
total = 0
for i in range(n):
    for j in range(n):
        total += c[i][j]
print(total, c[n - 1][n - 1])
