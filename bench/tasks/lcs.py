import sys


def letters(n, x):
    s = bytearray()
    while len(s) < n:
        x = (x * 1103515245 + 12345) % 2147483648
        s.append(b"acgt"[x // 65536 % 4])
    return s


def common(s, t, n):
    prev = []
    for j in range(n + 1):
        prev.append(0)
    for i in range(1, n + 1):
        cur = [0]
        for j in range(1, n + 1):
            if s[i - 1] == t[j - 1]:
                cur.append(prev[j - 1] + 1)
            else:
                cur.append(max(prev[j], cur[j - 1]))
        prev = cur
    return prev[n]


def main():
    n = int(sys.argv[1])
    print(common(letters(n, 1), letters(n, 2), n))


main()
