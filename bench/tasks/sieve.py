import sys

n = int(sys.argv[1])
flags = [None] * (n + 1)
for i in range(n + 1):
    flags[i] = 1
p = 2
while p * p <= n:
    if flags[p] == 1:
        i = p * p
        while i <= n:
            flags[i] = 0
            i += p
    p += 1
count = 0
for i in range(2, n + 1):
    count += flags[i]
print(count)
