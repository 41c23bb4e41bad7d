import sys


def program(n):
    return [1, 0, 1, n, 7, 1, 31, 4, 8, 6, 4, 2, 1, 1000003, 5, 7, 1, 1, 3, 6, 10, 4, 9, 0]


def run(code):
    s = []
    pc = 0
    steps = 0
    while True:
        op = code[pc]
        steps += 1
        if op == 1:
            s.append(code[pc + 1])
            pc += 2
        elif op == 2:
            x = s.pop()
            y = s.pop()
            s.append(y + x)
            pc += 1
        elif op == 3:
            x = s.pop()
            y = s.pop()
            s.append(y - x)
            pc += 1
        elif op == 4:
            x = s.pop()
            y = s.pop()
            s.append(y * x)
            pc += 1
        elif op == 5:
            x = s.pop()
            y = s.pop()
            s.append(y % x)
            pc += 1
        elif op == 6:
            s.append(s[-1])
            pc += 1
        elif op == 7:
            x = s.pop()
            y = s.pop()
            s.append(x)
            s.append(y)
            pc += 1
        elif op == 8:
            s.append(s[-2])
            pc += 1
        elif op == 9:
            s.pop()
            pc += 1
        elif op == 10:
            x = s.pop()
            pc = pc + 2 if x == 0 else code[pc + 1]
        elif op == 11:
            pc = code[pc + 1]
        else:
            return s, steps


def main():
    s, steps = run(program(int(sys.argv[1])))
    print("depth %d, top %d, steps %d" % (len(s), s[-1], steps))


main()
