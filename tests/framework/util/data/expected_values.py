#!/usr/bin/env python3
"""Independent expected values for the random, interpolation and rotation
tests. Float arithmetic is emulated with IEEE single rounding after every
operation (exact for + - * / through double), so the printed values are what
a conforming float implementation must produce. Run: python3 expected_values.py
"""
import math
import struct

M = 2 ** 64
A, C = 6364136223846793005, 1442695040888963407


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def below(x):  # largest float below x (x > 0)
    bits = struct.unpack('I', struct.pack('f', x))[0]
    return struct.unpack('f', struct.pack('I', bits - 1))[0]


class Rng:
    def __init__(self, seed):
        self.s = seed % M

    def step(self):
        self.s = (self.s * A + C) % M
        return self.s

    def r(self):
        return (self.step() >> 32) & 0x7FFFFFFF

    def unit_f(self):
        u = f32(self.r() * 2.0 ** -31)
        return u if u < 1.0 else below(1.0)

    def rand_int_range(self, lo, hi):
        if lo >= hi:
            return lo
        return lo + self.r() % (hi - lo)


def random_table(seed):
    g = Rng(seed)
    out = []
    out += [('RandInt()', g.r()) for _ in range(3)]
    out.append(('RandInt(100)', g.r() % 100))
    out.append(('RandInt(-50,50)', g.rand_int_range(-50, 50)))
    out.append(('RandInt(INT_MIN,INT_MAX)', g.rand_int_range(-2**31, 2**31 - 1)))
    out.append(('RandFloat()', g.unit_f()))
    out.append(('RandDouble()', g.r() * 2.0 ** -31))
    out.append(('RandFloat(2.5)', f32(g.unit_f() * f32(2.5))))
    out.append(('RandFloat(-1,3)', f32(-1 + (3 - -1) * g.unit_f())))
    out.append(('RandDouble(10,20)', 10 + 10 * (g.r() * 2.0 ** -31)))
    out.append(('RandBool()', (g.step() >> 32) & 1))
    out.append(('RandByte()', (g.step() >> 32) & 0xFF))
    out.append(('RandDoublePI()', g.r() * 2.0 ** -31 * 6.28318530717958))
    out.append(('Dice(6)', g.r() % 6 + 1))
    out.append(('Dice(6,3)', sum(g.r() % 6 + 1 for _ in range(3))))
    out.append(('Chance(0.5)', 1 if g.unit_f() < 0.5 else 0))
    return out, g.s


def seed_before(state_after):
    inv = pow(A, -1, M)
    return ((state_after - C) * inv) % M


def vadd(a, b): return tuple(f32(x + y) for x, y in zip(a, b))
def vsub(a, b): return tuple(f32(x - y) for x, y in zip(a, b))
def vmul(a, s): return tuple(f32(x * s) for x in a)


def unit(elapsed, total):
    if not total > 0:
        return 1.0
    return min(max(f32(elapsed / total), 0.0), 1.0)


def lerp_steps(src, dst, total, dt, n):
    e, rows = 0.0, []
    for _ in range(n):
        e = f32(e + dt)
        u = unit(e, total)
        rows.append((vadd(src, vmul(vsub(dst, src), u)), u > f32(1 - 2e-6)))
    return rows


def bezier_steps(src, mid, dst, total, dt, n):
    e, rows = 0.0, []
    for _ in range(n):
        e = f32(e + dt)
        u = unit(e, total)
        p = vadd(src, vmul(vsub(mid, src), u))
        rows.append((vadd(p, vmul(vsub(dst, p), u)), u > f32(1 - 2e-6)))
    return rows


def mag(v): return f32(math.sqrt(f32(f32(f32(v[0] * v[0]) + f32(v[1] * v[1])) + f32(v[2] * v[2]))))


def accel_steps(src, dst, speed, acc, dt, n):
    d = vsub(dst, src)
    dist = mag(d)
    ndir = tuple(f32(x / dist) for x in d)
    acc_time = f32(speed / acc)
    e, accelerating, rows = 0.0, True, []
    for _ in range(n):
        e = f32(e + dt)
        if accelerating:
            s = f32(f32(f32(f32(0.5) * acc) * e) * e)
            if s >= dist:
                rows.append((dst, True))
                continue
            out = vadd(src, vmul(ndir, s))
            if e >= acc_time:
                e, maxp, accelerating = 0.0, out, False
                utime = f32(mag(vsub(dst, maxp)) / speed)
            rows.append((out, False))
        else:
            u = unit(e, utime)
            if u > f32(1 - 2e-6):
                rows.append((dst, True))
            else:
                rows.append((vadd(maxp, vmul(vsub(dst, maxp), u)), False))
    return rows


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz)


def axis_angle(axis, deg):
    h = math.radians(deg) / 2
    return tuple(c * math.sin(h) for c in axis) + (math.cos(h),)


def euler(x, y, z):  # applied about Z, then X, then Y
    return qmul(axis_angle((0, 1, 0), y), qmul(axis_angle((1, 0, 0), x), axis_angle((0, 0, 1), z)))


def rotate(q, v):
    p = qmul(qmul(q, tuple(v) + (0.0,)), (-q[0], -q[1], -q[2], q[3]))
    return p[:3]


def slerp(a, b, t):
    d = sum(x * y for x, y in zip(a, b))
    if d < 0:
        b, d = tuple(-c for c in b), -d
    th = math.acos(min(d, 1.0))
    wa, wb = math.sin((1 - t) * th) / math.sin(th), math.sin(t * th) / math.sin(th)
    r = tuple(wa * x + wb * y for x, y in zip(a, b))
    n = math.sqrt(sum(c * c for c in r))
    return tuple(c / n for c in r)


def fmt(v):
    if isinstance(v, tuple):
        return '{' + ', '.join(fmt(c) for c in v) + '}'
    if isinstance(v, float):
        return repr(v) + ('' if abs(v) > 1e30 else '')
    return str(v)


if __name__ == '__main__':
    for seed in (12345, 0xFFFFFFFFFFFFFFFF):
        rows, final = random_table(seed)
        print(f'seed {seed}: final state {final}')
        for name, value in rows:
            print(f'  {name} = {fmt(value)}')
    top = seed_before(0x7FFFFFFF << 32)
    print('seed giving r = 2^31-1 next:', top, 'RandFloat ->', Rng(top).unit_f())
    print('lerp', [(fmt(o), d) for o, d in lerp_steps((1, 2, 3), (4, -2, 9), f32(0.7), f32(0.1), 8)])
    print('bezier', [(fmt(o), d) for o, d in bezier_steps((0, 0, 0), (2, 4, 0), (4, 0, 2), f32(0.5), f32(0.1), 6)])
    print('accel', [(fmt(o), d) for o, d in accel_steps((1, 2, 3), (4, 6, 3), 2.0, 4.0, 0.25, 12)])
    print('euler(30,45,60) =', fmt(euler(30, 45, 60)))
    print('euler(30,45,60) * fwd =', fmt(rotate(euler(30, 45, 60), (0, 0, 1))))
    print('euler(-20,200,-100) =', fmt(euler(-20, 200, -100)))
    print('slerp(euler(0,0,0), euler(0,170,0), 0.3) =', fmt(slerp((0, 0, 0, 1), euler(0, 170, 0), 0.3)))
    print('slerp(euler(10,20,30), euler(80,-60,5), 0.6) =', fmt(slerp(euler(10, 20, 30), euler(80, -60, 5), 0.6)))
