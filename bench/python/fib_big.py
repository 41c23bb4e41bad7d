def fib(n):
    x, y = 0, 1
    while n >= 1:
        x, y = y, x + y
        n = n - 1
    return x

print(fib(160000) % 2 ** 32)  # the low 32 bits, as vorn exits with
