import sys

sys.set_int_max_str_digits(0)


def e_scaled(digits):
    term = 10 ** (digits + 10)
    total = 0
    k = 0
    while term > 0:
        total += term
        k += 1
        term //= k
    return total // 10 ** 10, k


def digit_sum(text):
    s = 0
    for c in text:
        s += c - 48
    return s


def main():
    n = int(sys.argv[1])
    e, terms = e_scaled(n)
    text = str(e).encode()
    print("%d terms, %d digits: %s...%s, digit sum %d" % (
        terms, len(text), text[:20].decode(), text[-20:].decode(), digit_sum(text)))


main()
