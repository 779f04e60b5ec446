#!/usr/bin/env python3
"""Draws the warning and error marks of the ink meters as 24-bit BMP files.

Each mark comes in four sizes (24, 20, 16 and 12 pixels) as an image and a
mask. The meter first paints the mask with MERGEPAINT (black = the mark's
shape turns white), then the image with SRCAND, so the image is white outside
the shape and the mask black inside it. Run from anywhere; writes beside this
script. The BMP files are committed, so building never needs Python.
"""
import math
import os
import struct

SIZES = (24, 20, 16, 12)
HERE = os.path.dirname(os.path.abspath(__file__))

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
AMBER = (255, 200, 0)
EDGE_AMBER = (128, 80, 0)
RED = (216, 24, 24)
EDGE_RED = (112, 0, 0)


def write_bmp(path, pixels):
    h = len(pixels)
    w = len(pixels[0])
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up
        line = bytearray()
        for r, g, b in pixels[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def warning(n):
    """Amber triangle with a dark rim and an exclamation mark."""
    img = [[WHITE] * n for _ in range(n)]
    mask = [[WHITE] * n for _ in range(n)]
    cx = (n - 1) / 2.0
    top, bottom = 0.5, n - 1.5
    stroke = max(1, round(n / 10))
    for y in range(n):
        for x in range(n):
            yc = y + 0.5
            if yc < top or yc > bottom + 1:
                continue
            half = (yc - top) / (bottom + 1 - top) * (n / 2.0)
            d = abs(x + 0.5 - (cx + 0.5))
            if d <= half:
                mask[y][x] = BLACK
                inner = d <= half - 1.2 * stroke and yc <= bottom + 1 - stroke
                img[y][x] = AMBER if inner else EDGE_AMBER
    # Exclamation mark: a bar and a dot on the centre line.
    bw = max(1, round(n / 8))
    x0 = int(round(cx - (bw - 1) / 2.0))
    bar_top, bar_bottom = round(n * 0.35), round(n * 0.68)
    dot_top, dot_bottom = round(n * 0.75), round(n * 0.75) + bw
    for y in list(range(bar_top, bar_bottom)) + list(range(dot_top, min(dot_bottom, n - 2))):
        for x in range(x0, x0 + bw):
            img[y][x] = BLACK
    return img, mask


def error(n):
    """Red disc with a dark rim and a white cross."""
    img = [[WHITE] * n for _ in range(n)]
    mask = [[WHITE] * n for _ in range(n)]
    c = n / 2.0
    r = n / 2.0 - 0.25
    stroke = max(1, round(n / 10))
    for y in range(n):
        for x in range(n):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            if d <= r:
                mask[y][x] = BLACK
                img[y][x] = RED if d <= r - stroke else EDGE_RED
    arm = n * 0.22
    width = max(1.0, n / 9.0)
    for y in range(n):
        for x in range(n):
            dx, dy = x + 0.5 - c, y + 0.5 - c
            if abs(dx) <= arm + 0.5 and abs(dy) <= arm + 0.5:
                if abs(dx - dy) <= width or abs(dx + dy) <= width:
                    img[y][x] = WHITE
    return img, mask


def main():
    for n in SIZES:
        for name, draw in (("warning", warning), ("error", error)):
            img, mask = draw(n)
            write_bmp(os.path.join(HERE, f"{name}{n}.bmp"), img)
            write_bmp(os.path.join(HERE, f"{name}{n}mask.bmp"), mask)


if __name__ == "__main__":
    main()
