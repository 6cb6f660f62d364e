#!/usr/bin/env python3
"""Draws the skin's own images (plain flat glyphs) into Img/ and Theme/. Pure Python: run it
again after changing a drawing and commit the pictures it writes."""
import math, struct, zlib, os

def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(v for p in px[y*w:(y+1)*w] for v in p) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def ico(path, w, h, px):
    # One 32-bit DIB entry with an empty AND mask.
    rows = b''.join(bytes(v for p in px[y*w:(y+1)*w] for v in (p[2], p[1], p[0], p[3])) for y in reversed(range(h)))
    mask = b'\x00' * (((w + 31) // 32) * 4 * h)
    dib = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0) + rows + mask
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(dib), 22)
    open(path, 'wb').write(head + dib)

class Canvas:
    """Shapes as coverage functions, sampled 4x4 per pixel and blended over."""
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [(0, 0, 0, 0)] * (w * h)

    def fill(self, inside, color):
        r, g, b = color
        for y in range(self.h):
            for x in range(self.w):
                n = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                if n:
                    a = n / 16.0
                    pr, pg, pb, pa = self.px[y * self.w + x]
                    pa /= 255.0
                    oa = a + pa * (1 - a)
                    mix = lambda c, pc: int(round((c * a + pc * pa * (1 - a)) / oa)) if oa else 0
                    self.px[y * self.w + x] = (mix(r, pr), mix(g, pg), mix(b, pb), int(round(oa * 255)))

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1

def rrect(x0, y0, x1, y1, rad):
    def f(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + rad), x1 - rad)
        cy = min(max(y, y0 + rad), y1 - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
    return f

def line(points, width):
    def dist(x, y, a, b):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy)
    return lambda x, y: any(dist(x, y, points[i], points[i + 1]) <= width / 2 for i in range(len(points) - 1))

def union(*fs):
    return lambda x, y: any(f(x, y) for f in fs)

def scaled(points, s):
    return [(x * s, y * s) for x, y in points]

NAVY, WHITE, GOLD, RED, GREEN, DARK = (24, 58, 110), (255, 255, 255), (222, 170, 40), (214, 48, 40), (40, 150, 70), (40, 40, 48)

def logo(size):
    c = Canvas(size, size)
    s = size / 64.0
    c.fill(circle(32 * s, 32 * s, 30 * s), NAVY)
    c.fill(ring(32 * s, 32 * s, 26 * s, 28 * s), GOLD)
    c.fill(line(scaled([(14, 42), (24, 34), (32, 38), (48, 20)], s), 4.5 * s), WHITE)
    c.fill(line(scaled([(41, 20), (48, 20), (48, 27)], s), 4.5 * s), WHITE)
    return c

def candles(size, back, fg_up, fg_down):
    c = Canvas(size, size)
    s = size / 64.0
    c.fill(rrect(3 * s, 3 * s, 61 * s, 61 * s, 10 * s), back)
    for x, top, bottom, body0, body1, up in [(18, 14, 50, 22, 42, True), (32, 20, 54, 30, 46, False), (46, 10, 44, 16, 36, True)]:
        col = fg_up if up else fg_down
        c.fill(rect((x - 1) * s, top * s, (x + 1) * s, bottom * s), col)
        c.fill(rect((x - 5) * s, body0 * s, (x + 5) * s, body1 * s), col)
    return c

def gear(size, color):
    c = Canvas(size, size)
    m = size / 2.0
    teeth = [rect(m - 1.5, 0.5, m + 1.5, size - 0.5), rect(0.5, m - 1.5, size - 0.5, m + 1.5)]
    d = size * 0.33
    teeth.append(line([(m - d, m - d), (m + d, m + d)], 3))
    teeth.append(line([(m - d, m + d), (m + d, m - d)], 3))
    outer = union(circle(m, m, size * 0.34), *teeth)
    c.fill(lambda x, y: outer(x, y) and not circle(m, m, size * 0.15)(x, y), color)
    return c

def glyph(kind):
    c = Canvas(32, 32)
    c.fill(rrect(1, 1, 31, 31, 6), (58, 96, 150))
    if kind == 'hq':  # quote board: rows of a table
        for y in (8, 14, 20, 26):
            c.fill(rect(6, y - 1.2, 26, y + 1.2), WHITE)
        c.fill(rect(13, 5, 14.5, 28), WHITE)
    elif kind == 'fx':  # chart: candles
        for x, t, b, up in ((9, 8, 24, True), (16, 12, 27, False), (23, 5, 20, True)):
            c.fill(rect(x - 0.8, t, x + 0.8, b), (255, 120, 110) if up else (120, 230, 140))
            c.fill(rect(x - 2.8, t + 3, x + 2.8, b - 4), (255, 120, 110) if up else (120, 230, 140))
    elif kind == 'zx':  # news: a page with lines
        c.fill(rect(8, 5, 24, 27), WHITE)
        for y in (10, 14, 18, 22):
            c.fill(rect(11, y - 0.8, 21, y + 0.8), (58, 96, 150))
    elif kind == 'xg':  # picking: a magnifier
        c.fill(ring(14, 14, 6, 8.5), WHITE)
        c.fill(line([(19.5, 19.5), (26, 26)], 4), WHITE)
    elif kind == 'zxg':  # watch list: a star
        pts = [(16 + (11 if i % 2 == 0 else 4.5) * math.sin(i * math.pi / 5), 17 - (11 if i % 2 == 0 else 4.5) * math.cos(i * math.pi / 5)) for i in range(10)]
        def star(x, y):
            inside = False
            for i in range(10):
                (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 10]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    inside = not inside
            return inside
        c.fill(star, (255, 214, 90))
    elif kind == 'f10':  # company data: "F10" blocks
        c.fill(rect(6, 8, 8.5, 24), WHITE); c.fill(rect(6, 8, 12, 10.5), WHITE); c.fill(rect(6, 15, 11, 17), WHITE)
        c.fill(rect(15, 8, 17.5, 24), WHITE)
        c.fill(ring(23, 16, 3.2, 5.6), WHITE)
    elif kind == 'hx':  # drawing tools: a pencil over a line
        c.fill(line([(7, 25), (25, 7)], 5), WHITE)
        c.fill(line([(5.5, 26.5), (7.5, 24.5)], 3), (255, 214, 90))
        c.fill(rect(6, 27, 26, 28.5), (255, 214, 90))
    elif kind == 'gs':  # formulas: a sigma
        c.fill(line([(23, 8), (9, 8), (17, 16), (9, 24), (23, 24)], 3), WHITE)
    elif kind == 'wt':  # order entry: buy and sell arrows
        c.fill(line([(11, 26), (11, 7)], 3), (255, 120, 110))
        c.fill(line([(6, 12), (11, 7), (16, 12)], 3), (255, 120, 110))
        c.fill(line([(21, 6), (21, 25)], 3), (120, 230, 140))
        c.fill(line([(16, 20), (21, 25), (26, 20)], 3), (120, 230, 140))
    elif kind == 'xz':  # download: an arrow into a tray
        c.fill(line([(16, 5), (16, 19)], 3.5), WHITE)
        c.fill(line([(10, 13), (16, 19), (22, 13)], 3.5), WHITE)
        c.fill(line([(6, 20), (6, 26), (26, 26), (26, 20)], 3), WHITE)
    return c

def theme(w, h, top, bottom, edge):
    px = []
    for y in range(h):
        t = y / (h - 1)
        for x in range(w):
            col = [int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)]
            if x < 3 or y < 3 or x >= w - 3 or y >= h - 3:
                col = list(edge)
            elif y < 30 and (x + y) % 24 < 2:
                col = [min(255, v + 18) for v in col]
            px.append((col[0], col[1], col[2], 255))
    return px

if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    img, th = os.path.join(here, 'Img'), os.path.join(here, 'Theme')
    os.makedirs(img, exist_ok=True); os.makedirs(th, exist_ok=True)
    c = logo(64); png(os.path.join(img, 'logo.png'), 64, 64, c.px)
    c = logo(32); ico(os.path.join(img, '1.ico'), 32, 32, c.px)
    c = candles(64, GOLD, RED, GREEN); png(os.path.join(img, 'jg.png'), 64, 64, c.px)
    c = gear(20, WHITE); png(os.path.join(img, 'menu_syssettings.png'), 20, 20, c.px)
    for k in ('hq', 'fx', 'zx', 'xg', 'zxg', 'f10', 'hx', 'gs', 'wt', 'xz'):
        c = glyph(k); png(os.path.join(img, k + '.png'), 32, 32, c.px)
    png(os.path.join(th, 'blue.png'), 240, 160, theme(240, 160, (40, 84, 140), (18, 36, 70), (10, 20, 40)))
    png(os.path.join(th, 'green.png'), 240, 160, theme(240, 160, (40, 120, 90), (16, 50, 40), (8, 30, 20)))
    png(os.path.join(th, 'grey.png'), 240, 160, theme(240, 160, (120, 120, 128), (60, 60, 66), (30, 30, 34)))
