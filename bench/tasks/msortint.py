import sys


def sort(keys):
    if len(keys) < 2:
        return keys
    odd = []
    even = []
    for i in range(len(keys)):
        if i % 2 == 0:
            odd.append(keys[i])
        else:
            even.append(keys[i])
    return merge(sort(odd), sort(even))


def merge(a, b):
    out = []
    i = j = 0
    while i < len(a) and j < len(b):
        if b[j] < a[i]:
            out.append(b[j])
            j += 1
        else:
            out.append(a[i])
            i += 1
    while i < len(a):
        out.append(a[i])
        i += 1
    while j < len(b):
        out.append(b[j])
        j += 1
    return out


def main():
    keys = []
    with open(sys.argv[1], "rb") as f:
        for line in f:
            keys.append(int(line))
    out = sys.stdout
    for key in sort(keys):
        out.write(str(key) + "\n")


main()
