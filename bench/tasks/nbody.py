import sys
from math import sqrt

PI = 3.14159265358979323
SOLAR_MASS = 4 * PI * PI
DAYS_PER_YEAR = 365.24


def bodies():
    y = DAYS_PER_YEAR
    m = SOLAR_MASS
    return [
        0.0, 0.0, 0.0, 0.0, 0.0, 0.0, m,
        4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
        1.66007664274403694e-03 * y, 7.69901118419740425e-03 * y, -6.90460016972063023e-05 * y,
        9.54791938424326609e-04 * m,
        8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
        -2.76742510726862411e-03 * y, 4.99852801234917238e-03 * y, 2.30417297573763929e-05 * y,
        2.85885980666130812e-04 * m,
        1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
        2.96460137564761618e-03 * y, 2.37847173959480950e-03 * y, -2.96589568540237556e-05 * y,
        4.36624404335156298e-05 * m,
        1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
        2.68067772490389322e-03 * y, 1.62824170038242295e-03 * y, -9.51592254519715870e-05 * y,
        5.15138902046611451e-05 * m,
    ]


def offset(b):
    px = py = pz = 0.0
    for i in range(5):
        k = 7 * i
        px += b[k + 3] * b[k + 6]
        py += b[k + 4] * b[k + 6]
        pz += b[k + 5] * b[k + 6]
    b[3] = -px / SOLAR_MASS
    b[4] = -py / SOLAR_MASS
    b[5] = -pz / SOLAR_MASS


def energy(b):
    e = 0.0
    for i in range(5):
        p = 7 * i
        e += 0.5 * b[p + 6] * (b[p + 3] * b[p + 3] + b[p + 4] * b[p + 4] + b[p + 5] * b[p + 5])
        for j in range(i + 1, 5):
            q = 7 * j
            dx = b[p] - b[q]
            dy = b[p + 1] - b[q + 1]
            dz = b[p + 2] - b[q + 2]
            e -= b[p + 6] * b[q + 6] / sqrt(dx * dx + dy * dy + dz * dz)
    return e


def advance(b, n, dt):
    for step in range(n):
        for i in range(5):
            p = 7 * i
            for j in range(i + 1, 5):
                q = 7 * j
                dx = b[p] - b[q]
                dy = b[p + 1] - b[q + 1]
                dz = b[p + 2] - b[q + 2]
                d = dx * dx + dy * dy + dz * dz
                mag = dt / (d * sqrt(d))
                mp = b[p + 6] * mag
                mq = b[q + 6] * mag
                b[p + 3] -= dx * mq
                b[p + 4] -= dy * mq
                b[p + 5] -= dz * mq
                b[q + 3] += dx * mp
                b[q + 4] += dy * mp
                b[q + 5] += dz * mp
        for i in range(5):
            p = 7 * i
            b[p] += dt * b[p + 3]
            b[p + 1] += dt * b[p + 4]
            b[p + 2] += dt * b[p + 5]


def main():
    n = int(sys.argv[1])
    b = bodies()
    offset(b)
    e0 = energy(b)
    advance(b, n, 0.01)
    e1 = energy(b)
    print("energy before %e, after %e, change %e" % (e0, e1, e1 - e0))
    print("jupiter at %e %e %e" % (b[7], b[8], b[9]))


main()
