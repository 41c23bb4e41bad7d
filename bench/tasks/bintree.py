import sys


def make(depth):
    if depth == 0:
        return None
    return (make(depth - 1), make(depth - 1))


def check(tree):
    if tree is None:
        return 1
    left, right = tree
    return 1 + check(left) + check(right)


def main():
    most = int(sys.argv[1])
    least = 4
    print("stretch tree of depth %d check %d" % (most + 1, check(make(most + 1))))
    kept = make(most)
    for depth in range(least, most + 1, 2):
        trees = 2 ** (most - depth + least)
        total = 0
        for i in range(trees):
            total += check(make(depth))
        print("%d trees of depth %d check %d" % (trees, depth, total))
    print("long lived tree of depth %d check %d" % (most, check(kept)))


main()
