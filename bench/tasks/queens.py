import sys


def safe(placed, col):
    d = 1
    for i in range(len(placed) - 1, -1, -1):
        q = placed[i]
        if q == col or q - col == d or col - q == d:
            return False
        d += 1
    return True


def place(placed, n):
    if len(placed) == n:
        return 1
    count = 0
    for col in range(n):
        if safe(placed, col):
            placed.append(col)
            count += place(placed, n)
            placed.pop()
    return count


def main():
    n = int(sys.argv[1])
    print("%d solutions on %d by %d" % (place([], n), n, n))


main()
