import sys


def letters(n, x):
    s = bytearray()
    while len(s) < n:
        x = (x * 1103515245 + 12345) % 2147483648
        s.append(b"acgt"[x // 65536 % 4])
    return s


def distance(s, t, n):
    prev = []
    for j in range(n + 1):
        prev.append(j)
    for i in range(1, n + 1):
        cur = [i]
        for j in range(1, n + 1):
            cost = 0 if s[i - 1] == t[j - 1] else 1
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost))
        prev = cur
    return prev[n]


def main():
    n = int(sys.argv[1])
    print(distance(letters(n, 1), letters(n, 2), n))


main()
