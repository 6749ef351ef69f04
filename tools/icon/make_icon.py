#!/usr/bin/env python3
"""Draws the program icon at each size it ships in and packs the Windows icon file.

The picture: a dark monitor on its stand whose screen shows a miniature passenger display, a
dark header strip (short green bar, two grey text lines) above a pale body crossed by an arc that
runs grey, then green, with white station dots and the red train marker on the green part.

Rectangles are snapped to whole pixels at every size so that the small icons stay sharp; curves
are drawn with 4 x 4 samples per pixel. Python's standard library only.

Usage: make_icon.py OUTPUT_FOLDER   (writes icon-<size>.png for each size and tetsumado.ico)
"""
import math
import os
import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 128, 256]

BEZEL = (0x1B, 0x1E, 0x23)
STAND = (0x2B, 0x2F, 0x36)
HEADER = (0x23, 0x28, 0x30)
GREEN = (0x7C, 0xC2, 0x42)
TEXT = (0x9A, 0xA3, 0xAD)
BODY = (0xEE, 0xF1, 0xF4)
ARC_GREY = (0xA6, 0xAC, 0xB3)
WHITE = (0xFF, 0xFF, 0xFF)
RED = (0xA8, 0x12, 0x1A)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[(0, 0, 0, 0.0) for _ in range(size)] for _ in range(size)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.size and 0 <= y < self.size):
            return
        r, g, b, a = self.pixels[y][x]
        out_a = coverage + a * (1 - coverage)
        if out_a <= 0:
            return
        mix = [(c * coverage + old * a * (1 - coverage)) / out_a for c, old in zip(colour, (r, g, b))]
        self.pixels[y][x] = (mix[0], mix[1], mix[2], out_a)

    def box(self, x0, y0, x1, y1, colour):
        """A pixel-aligned rectangle, corners included, right and bottom exclusive."""
        for y in range(max(0, y0), min(self.size, y1)):
            for x in range(max(0, x0), min(self.size, x1)):
                self.blend(x, y, colour, 1.0)

    def shape(self, inside, bounds, colour, samples=4):
        """Anti-aliased: inside(px, py) tells whether a point (pixel units) is covered."""
        x0, y0, x1, y1 = (int(math.floor(bounds[0])), int(math.floor(bounds[1])),
                          int(math.ceil(bounds[2])), int(math.ceil(bounds[3])))
        step = 1.0 / samples
        for y in range(max(0, y0), min(self.size, y1)):
            for x in range(max(0, x0), min(self.size, x1)):
                hits = 0
                for j in range(samples):
                    for i in range(samples):
                        if inside(x + (i + 0.5) * step, y + (j + 0.5) * step):
                            hits += 1
                self.blend(x, y, colour, hits / (samples * samples))

    def png(self):
        rows = []
        for row in self.pixels:
            line = bytearray([0])
            for r, g, b, a in row:
                line += bytes([round(r), round(g), round(b), round(a * 255)])
            rows.append(bytes(line))
        raw = b"".join(rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def rounded_box(canvas, x0, y0, x1, y1, radius, colour):
    if radius < 0.75:
        canvas.box(x0, y0, x1, y1, colour)
        return

    def inside(px, py):
        cx = min(max(px, x0 + radius), x1 - radius)
        cy = min(max(py, y0 + radius), y1 - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2 and x0 <= px <= x1 and y0 <= py <= y1

    canvas.shape(inside, (x0, y0, x1, y1), colour)


def draw(size):
    c = Canvas(size)
    s = size
    px = lambda u: int(round(u * s))
    one = max(1, px(0.04))

    # Monitor and stand.
    left, top, right, bottom = 0, px(0.08), s, px(0.78)
    rounded_box(c, left, top, right, bottom, s * 0.05, BEZEL)
    neck_w = max(2, px(0.14))
    neck_x = (s - neck_w) // 2
    c.box(neck_x, bottom, neck_x + neck_w, px(0.89), STAND)
    base_w = max(6, px(0.5))
    base_x = (s - base_w) // 2
    rounded_box(c, base_x, px(0.89), base_x + base_w, max(px(0.89) + 1, px(0.95)), s * 0.02, STAND)

    # Screen: header strip above a pale body.
    sx0, sy0, sx1, sy1 = left + one, top + one, right - one, bottom - one
    header_h = max(3, int(round((sy1 - sy0) * 0.3)))
    c.box(sx0, sy0, sx1, sy0 + header_h, HEADER)
    c.box(sx0, sy0 + header_h, sx1, sy1, BODY)

    # Header: a short green bar and two grey text lines.
    pad = max(1, int(round((sx1 - sx0) * 0.05)))
    bar_w = max(2, int(round((sx1 - sx0) * 0.16)))
    bar_h = max(1, int(round(header_h * 0.5)))
    bar_y = sy0 + (header_h - bar_h) // 2
    c.box(sx0 + pad, bar_y, sx0 + pad + bar_w, bar_y + bar_h, GREEN)
    line_h = max(1, int(round(header_h * 0.16)))
    text_x = sx0 + pad * 2 + bar_w
    if size >= 24:
        first = sy0 + int(round(header_h * 0.25))
        second = sy0 + int(round(header_h * 0.62))
        c.box(text_x, first, text_x + int(round((sx1 - text_x) * 0.62)), first + line_h, TEXT)
        c.box(text_x, second, text_x + int(round((sx1 - text_x) * 0.4)), second + line_h, TEXT)
    else:
        mid = sy0 + (header_h - line_h) // 2
        c.box(text_x, mid, sx1 - pad, mid + line_h, TEXT)

    # Body: a sweeping arc, grey behind the train and green ahead, with stations and the train.
    body_top = sy0 + header_h
    bw, bh = sx1 - sx0, sy1 - body_top
    radius = bw * 0.62
    cx, cy = sx0 + bw / 2, body_top + bh * 0.22 + radius
    thick = max(1.4, bh * 0.16)
    start, end = math.radians(215), math.radians(325)
    turn = math.radians(262)

    def arc_between(a0, a1):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - radius) > thick / 2:
                return False
            angle = math.atan2(y - cy, x - cx) % (2 * math.pi)
            return a0 <= angle <= a1
        return inside

    bounds = (sx0, body_top, sx1, sy1)
    c.shape(arc_between(start, turn), bounds, ARC_GREY)
    c.shape(arc_between(turn, end), bounds, GREEN)

    def on_arc(angle):
        return cx + radius * math.cos(angle), cy + radius * math.sin(angle)

    if size >= 20:
        dot = max(0.5, thick * 0.32)
        for k in range(1, 4):
            ax, ay = on_arc(turn + (end - turn) * k / 4)
            c.shape(lambda x, y, ax=ax, ay=ay: (x - ax) ** 2 + (y - ay) ** 2 <= dot ** 2,
                    (ax - dot, ay - dot, ax + dot, ay + dot), WHITE)

    # The train: a pentagon pointing the way it runs, on the green part just past the turn.
    tx, ty = on_arc(turn + (end - turn) * 0.12)
    ty -= thick * 0.1
    h = max(2.2, thick * 1.5)
    w = h * 1.3
    points = [(tx - w / 2, ty - h / 2), (tx + w * 0.2, ty - h / 2), (tx + w / 2, ty),
              (tx + w * 0.2, ty + h / 2), (tx - w / 2, ty + h / 2)]

    def in_polygon(x, y):
        inside = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
        return inside

    c.shape(in_polygon, (tx - w, ty - h, tx + w, ty + h), RED)
    return c


def ico(pngs):
    count = len(pngs)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    data = b""
    for size, png in pngs:
        edge = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return out + data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    pngs = []
    for size in SIZES:
        png = draw(size).png()
        with open(os.path.join(folder, f"icon-{size}.png"), "wb") as f:
            f.write(png)
        pngs.append((size, png))
    with open(os.path.join(folder, "tetsumado.ico"), "wb") as f:
        f.write(ico(pngs))


if __name__ == "__main__":
    main()
