import sys


def numbers(n):
    a = [None] * n
    x = 42
    for i in range(n):
        x = (x * 1103515245 + 12345) % 2147483648
        a[i] = x // 65536
    return a


def sift(a, root, end):
    while 2 * root + 1 <= end:
        child = 2 * root + 1
        if child + 1 <= end and a[child] < a[child + 1]:
            child += 1
        if a[root] < a[child]:
            a[root], a[child] = a[child], a[root]
            root = child
        else:
            return


def heapsort(a):
    n = len(a)
    for start in range((n - 2) // 2, -1, -1):
        sift(a, start, n - 1)
    for end in range(n - 1, 0, -1):
        a[0], a[end] = a[end], a[0]
        sift(a, 0, end - 1)


def weighted(a):
    s = 0
    for i in range(len(a)):
        s += a[i] * (i + 1)
    return s


def main():
    n = int(sys.argv[1])
    a = numbers(n)
    heapsort(a)
    print("least %d, median %d, greatest %d, weighted sum %d" % (a[0], a[n // 2], a[n - 1], weighted(a)))


main()
