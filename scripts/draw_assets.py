#!/usr/bin/env python3
"""Draws the images under assets/: the logo, the padlock and the five status
icons. Shapes are filled and stroked with anti-aliased edges (coverage from
the distance to the edge) and written as 8-bit RGBA PNG with zlib.

Run from anywhere: python3 scripts/draw_assets.py
"""

import math
import os
import struct
import zlib

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        # Premultiplied RGBA in floats 0..1.
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def paint(self, coverage, color, alpha=1.0):
        """Composites color over the canvas wherever coverage(x, y) > 0."""
        r, g, b = (c / 255.0 for c in color)
        for y in range(self.h):
            for x in range(self.w):
                a = coverage(x + 0.5, y + 0.5) * alpha
                if a <= 0:
                    continue
                a = min(a, 1.0)
                p = self.px[y * self.w + x]
                p[0] = r * a + p[0] * (1 - a)
                p[1] = g * a + p[1] * (1 - a)
                p[2] = b * a + p[2] * (1 - a)
                p[3] = a + p[3] * (1 - a)

    def erase(self, coverage):
        for y in range(self.h):
            for x in range(self.w):
                a = min(max(coverage(x + 0.5, y + 0.5), 0.0), 1.0)
                if a > 0:
                    p = self.px[y * self.w + x]
                    for k in range(4):
                        p[k] *= 1 - a

    def png(self, path):
        rows = []
        for y in range(self.h):
            row = bytearray(b"\0")
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a > 0:
                    r, g, b = r / a, g / a, b / a
                row += bytes(int(round(min(max(v, 0.0), 1.0) * 255)) for v in (r, g, b, a))
            rows.append(bytes(row))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        data = zlib.compress(b"".join(rows), 9)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(cx * cx + cy * cy)


def stroke(paths, width):
    """Coverage of polylines drawn with round ends and the given width."""
    segments = [(p[i], p[i + 1]) for p in paths for i in range(len(p) - 1)]
    half = width / 2.0
    xs = [c[0] for p in paths for c in p]
    ys = [c[1] for p in paths for c in p]
    box = (min(xs) - half - 1, min(ys) - half - 1, max(xs) + half + 1, max(ys) + half + 1)

    def coverage(x, y):
        if x < box[0] or x > box[2] or y < box[1] or y > box[3]:
            return 0.0
        d = min(segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in segments)
        return clamp01(half - d + 0.5)

    return coverage


def polygon(points):
    """Coverage of a filled polygon (even-odd)."""
    n = len(points)
    edges = [(points[i], points[(i + 1) % n]) for i in range(n)]

    def coverage(x, y):
        inside = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        d = min(segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in edges)
        return clamp01(0.5 + d) if inside else clamp01(0.5 - d)

    return coverage


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry

    def coverage(x, y):
        # Distance to the edge, approximated through the normalised radius.
        dx, dy = (x - cx) / rx, (y - cy) / ry
        r = math.sqrt(dx * dx + dy * dy)
        return clamp01(0.5 + (1 - r) * min(rx, ry))

    return coverage


def arc(cx, cy, rx, ry, start, end, steps=48):
    """Points along an ellipse from angle start to end (degrees, y down)."""
    return [
        (cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
         cy + ry * math.sin(math.radians(start + (end - start) * i / steps)))
        for i in range(steps + 1)
    ]


def minus(a, b):
    return lambda x, y: a(x, y) * (1 - b(x, y))


def offset(cov, dx, dy):
    return lambda x, y: cov(x - dx, y - dy)


def widen(paths, width, extra):
    return stroke(paths, width + 2 * extra)


# Logo: "Quellmoor" in a geometric stroke face; white letters over a soft dark
# outline, so that they read on every background theme.
def logo_paths():
    base, xtop, captop = 34.5, 15.0, 6.0
    xmid = (base + xtop) / 2
    letters = []
    x = 0.0

    def add(paths, advance):
        nonlocal x
        letters.append([[(px + x, py) for px, py in p] for p in paths])
        x += advance

    # Q
    add([arc(12.5, (captop + base) / 2, 12.5, (base - captop) / 2, 0, 360, 96),
         [(15.5, 28.0), (25.5, 39.5)]], 30.5)
    # u
    add([[(0, xtop)] + arc(6.2, base - 6.2, 6.2, 6.2, 180, 0, 24), [(12.4, xtop), (12.4, base)]], 19.0)
    # e
    add([arc(8.3, xmid, 8.3, (base - xtop) / 2, 42, 360, 64),
         [(0.2, xmid), (16.5, xmid)]], 23.0)
    # l l
    add([[(0, captop - 1), (0, base)]], 9.5)
    add([[(0, captop - 1), (0, base)]], 9.5)
    # m
    r = 5.6
    add([[(0, xtop), (0, base)],
         [(0, xtop + r + 1)] + arc(r, xtop + r + 0.2, r, r, 180, 360, 20) + [(2 * r, base)],
         [(2 * r, xtop + r + 0.2)] + arc(3 * r, xtop + r + 0.2, r, r, 180, 360, 20) + [(4 * r, base)]], 4 * r + 7.0)
    # o o
    for _ in range(2):
        add([arc(8.6, xmid, 8.6, (base - xtop) / 2, 0, 360, 64)], 24.0)
    # r
    add([[(0, xtop), (0, base)], [(0, xtop + 8.5)] + arc(9.5, xtop + 8.5, 9.5, 7.5, 180, 280, 16)], 12.0)
    width = x - 12.0 + 9.0
    return letters, width


def draw_logo():
    c = Canvas(192, 43)
    letters, width = logo_paths()
    stroke_width = 3.7
    shift = (192 - width) / 2 + 1.5
    paths = [[(px + shift, py) for px, py in p] for letter in letters for p in letter]
    c.paint(widen(paths, stroke_width, 1.6), (0, 0, 0), 0.55)
    c.paint(offset(stroke(paths, stroke_width), 0.8, 1.2), (0, 0, 0), 0.5)
    c.paint(stroke(paths, stroke_width), (255, 255, 255))
    c.png(os.path.join(ASSETS, "quellmoor_text_transparent_white.png"))


def draw_lock():
    c = Canvas(21, 21)
    shackle = [[(6.2, 10.5)] + arc(10.5, 7.0, 4.3, 4.3, 180, 360, 24) + [(14.8, 10.5)]]
    c.paint(stroke(shackle, 4.2), (40, 40, 40))
    c.paint(stroke(shackle, 2.4), (205, 210, 220))
    body = polygon([(3.5, 9.5), (17.5, 9.5), (17.5, 19.5), (3.5, 19.5)])
    c.paint(body, (70, 45, 5))
    c.paint(polygon([(4.5, 10.5), (16.5, 10.5), (16.5, 18.5), (4.5, 18.5)]), (228, 178, 46))
    c.paint(polygon([(4.5, 10.5), (16.5, 10.5), (16.5, 12.0), (4.5, 12.0)]), (255, 225, 120))
    c.paint(ellipse(10.5, 14.0, 1.7), (60, 35, 0))
    c.paint(polygon([(9.8, 14.5), (11.2, 14.5), (11.5, 17.3), (9.5, 17.3)]), (60, 35, 0))
    c.png(os.path.join(ASSETS, "lock.png"))


def draw_unwield():
    c = Canvas(17, 17)
    blade = polygon([(5.2, 10.3), (13.6, 1.9), (15.3, 1.7), (15.1, 3.4), (6.7, 11.8)])
    c.paint(widen([[(6, 11), (14.7, 2.3)]], 2.6, 0.9), (0, 0, 0), 0.8)
    c.paint(blade, (215, 220, 230))
    c.paint(stroke([[(6.6, 10.4), (14.4, 2.6)]], 0.8), (255, 255, 255), 0.9)
    c.paint(stroke([[(2.8, 8.6), (8.4, 14.2)]], 2.0), (200, 160, 60))
    c.paint(stroke([[(2.3, 14.7), (5.3, 11.7)]], 2.2), (130, 80, 40))
    c.paint(ellipse(1.9, 15.1, 1.2), (200, 160, 60))
    slash = [[(2.5, 2.5), (14.5, 14.5)]]
    c.paint(widen(slash, 2.2, 0.8), (0, 0, 0), 0.8)
    c.paint(stroke(slash, 2.2), (235, 40, 40))
    c.png(os.path.join(ASSETS, "unwield.png"))


def draw_sleep():
    c = Canvas(17, 17)
    moon = minus(ellipse(7.0, 10.0, 6.2), ellipse(10.0, 7.6, 5.2))
    c.paint(moon, (240, 225, 130))
    big_z = [[(9.3, 1.8), (14.8, 1.8), (9.3, 7.3), (14.8, 7.3)]]
    small_z = [[(12.6, 9.2), (15.6, 9.2), (12.6, 12.2), (15.6, 12.2)]]
    c.paint(stroke(big_z, 1.5), (150, 195, 255))
    c.paint(stroke(small_z, 1.2), (150, 195, 255))
    c.png(os.path.join(ASSETS, "sleep.png"))


def flame(cx, bottom, r, top, lean):
    points = arc(cx, bottom - r, r, r, -20, 200, 24)
    tip = (cx + lean, top)
    left = [(cx - r * 0.95 + (tip[0] - cx + r * 0.95) * t * t, bottom - r - (bottom - r - top) * t)
            for t in [i / 10 for i in range(1, 10)]]
    right = [(cx + r * 0.95 + (tip[0] - cx - r * 0.95) * t * t, bottom - r - (bottom - r - top) * t)
             for t in [i / 10 for i in range(9, 0, -1)]]
    return polygon(points + left + [tip] + right)


def draw_burn():
    c = Canvas(17, 17)
    c.paint(flame(8.5, 16.3, 6.3, 0.6, 1.5), (215, 45, 15))
    c.paint(flame(8.7, 16.0, 4.5, 4.0, -1.0), (255, 145, 25))
    c.paint(flame(8.6, 15.6, 2.6, 8.2, 0.6), (255, 235, 120))
    c.png(os.path.join(ASSETS, "burn2.png"))


def draw_shock():
    c = Canvas(17, 17)
    bolt = [(10.8, 0.6), (3.6, 9.6), (7.9, 9.6), (5.2, 16.4), (13.6, 6.6), (9.2, 6.6), (12.6, 0.6)]
    c.paint(widen([bolt + [bolt[0]]], 0.1, 1.2), (110, 160, 255), 0.7)
    c.paint(polygon(bolt), (255, 235, 70))
    c.paint(stroke([[(10.6, 2.2), (6.4, 8.4)], [(9.8, 8.0), (8.0, 12.5)]], 0.9), (255, 255, 230))
    c.png(os.path.join(ASSETS, "shock2.png"))


def draw_sicken():
    c = Canvas(17, 17)
    c.paint(ellipse(8.5, 8.7, 7.6), (40, 90, 20))
    c.paint(ellipse(8.5, 8.7, 6.7), (120, 200, 60))
    eyes = [[(4.4, 5.2), (6.8, 7.4)], [(4.4, 7.4), (6.8, 5.2)], [(10.2, 5.2), (12.6, 7.4)], [(10.2, 7.4), (12.6, 5.2)]]
    c.paint(stroke(eyes, 1.1), (25, 60, 10))
    mouth = [[(4.3, 12.0), (5.7, 10.8), (7.1, 12.0), (8.5, 10.8), (9.9, 12.0), (11.3, 10.8), (12.7, 12.0)]]
    c.paint(stroke(mouth, 1.2), (25, 60, 10))
    c.paint(ellipse(13.9, 13.8, 1.5, 2.0), (170, 240, 110))
    c.png(os.path.join(ASSETS, "sicken2.png"))


if __name__ == "__main__":
    os.makedirs(ASSETS, exist_ok=True)
    draw_logo()
    draw_lock()
    draw_unwield()
    draw_sleep()
    draw_burn()
    draw_shock()
    draw_sicken()
