import sys

n = int(sys.argv[1])
limit = 10 ** (n + 1)
m = 1
f = 1
while f < limit:
    m += 1
    f *= m
a = [None] * (m + 1)
for i in range(m + 1):
    a[i] = 1
out = "2."
for k in range(n):
    carry = 0
    for i in range(m, 0, -1):
        x = a[i] * 10 + carry
        a[i] = x % (i + 1)
        carry = x // (i + 1)
    out += str(carry)
print(out)
