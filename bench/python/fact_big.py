def fac(n):
    p = 1
    i = 2
    while i <= n:
        p = p * i
        i = i + 1
    return p

print(fac(32000) % 2 ** 32)  # the low 32 bits, as vorn exits with
