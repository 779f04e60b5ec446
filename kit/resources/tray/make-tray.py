#!/usr/bin/env python3
"""Draws the tray agent's images of the sample driver.

Two sets with the same identifiers: the resource library's (sxres.dll, files
without prefix) and the bitmap library's (sxbmp.dll, prefix "alt-"), drawn
differently so a test can tell which library an image came from:

  icon700.ico .. icon702.ico   the three tray icons a user chooses from,
                               16 x 16 and 32 x 32, 32-bit with alpha
  menu920.bmp .. menu924.bmp   16 x 16 menu bitmaps of the driver-defined
                               menu entries, 24-bit, magenta (255, 0, 255)
                               where the menu shows through

The resource library's printers are light grey, the bitmap library's dark
blue; the menu bitmaps of the bitmap library sit on a blue tile. Shapes are
drawn in a 16-unit square and sampled 4 x 4 per pixel. Run from anywhere;
writes beside this script. The files are committed, so building never needs
Python.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4
KEY = (255, 0, 255)


class Canvas:
    """RGBA pixels; shapes are composited with their sampled coverage."""

    def __init__(self, n):
        self.n = n
        self.px = [[(0, 0, 0, 0)] * n for _ in range(n)]

    def fill(self, inside, colour):
        """inside(x, y) in units (0..16); colour a tuple or a function of y."""
        n = self.n
        scale = 16.0 / n
        for py in range(n):
            for px in range(n):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        x = (px + (sx + 0.5) / SS) * scale
                        y = (py + (sy + 0.5) / SS) * scale
                        if inside(x, y):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SS * SS)
                c = colour((py + 0.5) * scale) if callable(colour) else colour
                r0, g0, b0, a0 = self.px[py][px]
                out_a = a + a0 * (1 - a)
                mix = lambda new, old: (new * a + old * a0 * (1 - a)) / out_a
                self.px[py][px] = (mix(c[0], r0), mix(c[1], g0), mix(c[2], b0), out_a)

    def on(self, background):
        """Flattened onto an opaque colour."""
        out = []
        for row in self.px:
            line = []
            for r, g, b, a in row:
                line.append(tuple(int(round(c * a + bg * (1 - a))) for c, bg in zip((r, g, b), background)))
            out.append(line)
        return out

    def keyed(self, threshold=0.5):
        """24-bit pixels with KEY where the shape covers less than threshold."""
        out = []
        for row in self.px:
            line = []
            for r, g, b, a in row:
                if a < threshold:
                    line.append(KEY)
                else:
                    line.append((int(round(r)), int(round(g)), int(round(b))))
            out.append(line)
        return out


def rect(x0, y0, x1, y1, r=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if r <= 0:
            return True
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def drop(cx, cy, r):
    """An ink drop: a disc with a point on top."""
    body = disc(cx, cy, r)
    tip = polygon([(cx, cy - 2.4 * r), (cx + r * 0.92, cy - 0.4 * r), (cx - r * 0.92, cy - 0.4 * r)])
    return lambda x, y: body(x, y) or tip(x, y)


def gradient(top, bottom, y0, y1):
    def colour(y):
        t = min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return colour


CYAN = (0, 170, 230)
MAGENTA = (220, 0, 130)
YELLOW = (250, 210, 0)
BLACK = (30, 30, 30)
WHITE = (255, 255, 255)
PAPER_EDGE = (120, 120, 120)

# Printer bodies per library: outline, top and bottom of the body gradient.
STYLES = {
    "": {"edge": (70, 70, 70), "top": (236, 236, 236), "bottom": (168, 168, 168), "slot": (60, 60, 60)},
    "alt-": {"edge": (10, 30, 80), "top": (70, 110, 190), "bottom": (25, 55, 130), "slot": (5, 15, 45)},
}


def printer(c, style, variant):
    """A desk printer with a sheet in its feed; the variant marks the sheet or
    the printer: 0 colour bands on the sheet, 1 an ink drop beside a blank
    sheet, 2 black text lines (a monochrome printer)."""
    s = STYLES[style]
    one = 16.0 / c.n
    # Sheet in the feed at the back.
    c.fill(rect(4, 0, 12, 7), PAPER_EDGE)
    c.fill(rect(4 + one, one, 12 - one, 7), WHITE)
    if variant == 0:
        for i, ink in enumerate((CYAN, MAGENTA, YELLOW)):
            c.fill(rect(6, 2 + i, 10, 3 + i), ink)
    elif variant == 2:
        for i in range(2):
            c.fill(rect(6, 2 + 2 * i, 10 - i, 3 + 2 * i), BLACK)
    # Body.
    c.fill(rect(0, 5, 16, 13, 2), s["edge"])
    c.fill(rect(one, 5 + one, 16 - one, 13 - one, 2 - one), gradient(s["top"], s["bottom"], 5, 13))
    # Output slot and the printed sheet coming out.
    c.fill(rect(2, 10, 14, 11), s["slot"])
    c.fill(rect(4, 11, 12, 16), PAPER_EDGE)
    c.fill(rect(4 + one, 11, 12 - one, 16 - one), WHITE)
    # Power lamp.
    c.fill(rect(12, 7, 14, 8.5), (40, 200, 60))
    if variant == 1:
        c.fill(drop(10, 13.4, 2.2), WHITE)
        c.fill(drop(10, 13.4, 1.5), MAGENTA)
    return c


def menu_bitmap(number, style):
    c = Canvas(16)
    if style == "alt-":
        # The bitmap library's set sits on a blue tile.
        c.fill(rect(0, 0, 16, 16, 3), (40, 80, 170))
        c.fill(rect(1, 1, 15, 15, 2), (215, 228, 250))
    if number == 920:  # nozzle check: the staircase pattern in four inks
        c.fill(rect(2, 1, 14, 15), PAPER_EDGE)
        c.fill(rect(3, 2, 13, 14), WHITE)
        for i, ink in enumerate((CYAN, MAGENTA, YELLOW, BLACK)):
            for step in range(3):
                c.fill(rect(4 + i * 2, 3 + step * 4 + i % 2, 5 + i * 2, 5 + step * 4 + i % 2), ink)
    elif number == 921:  # head cleaning: a print head with drops below it
        c.fill(rect(2, 1, 14, 7, 1), (50, 50, 60))
        c.fill(rect(3, 2, 13, 6), (140, 150, 170))
        c.fill(rect(4, 7, 12, 8), (50, 50, 60))
        c.fill(drop(8, 12.5, 2.4), (0, 100, 190))
        c.fill(rect(7, 12, 8, 13), (150, 200, 240))
    elif number == 922:  # print head alignment: lines and one matching pair
        c.fill(rect(2, 1, 14, 15), PAPER_EDGE)
        c.fill(rect(3, 2, 13, 14), WHITE)
        for i in range(4):
            colour = (210, 30, 30) if i == 2 else (60, 60, 60)
            c.fill(rect(4 + i * 2, 3, 5 + i * 2, 8), colour)
            offset = 0 if i == 2 else (1 if i % 2 else -1)
            c.fill(rect(4 + i * 2 + offset, 8, 5 + i * 2 + offset, 13), colour)
    elif number == 923:  # order ink: a cartridge with a drop on its label
        c.fill(rect(3, 1, 13, 15, 1), (40, 40, 50))
        c.fill(rect(4, 2, 12, 14), (205, 205, 215))
        c.fill(rect(4, 8, 12, 14), MAGENTA)
        c.fill(drop(8, 11.3, 1.7), WHITE)
        c.fill(rect(6, 3, 10, 5), (110, 110, 120))
    elif number == 924:  # driver update: an arrow down into a tray
        c.fill(rect(6, 1, 10, 7), (30, 150, 60))
        c.fill(polygon([(2.5, 7), (13.5, 7), (8, 12.5)]), (30, 150, 60))
        c.fill(rect(2, 12, 14, 15, 1), (70, 70, 80))
        c.fill(rect(3, 12, 13, 13), (160, 160, 170))
    return c.keyed()


def bmp_bytes(pixels):
    h = len(pixels)
    w = len(pixels[0])
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for r, g, b in pixels[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def icon_image(canvas):
    """BITMAPINFOHEADER, 32-bit BGRA bottom-up, then the AND mask."""
    n = canvas.n
    info = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_row = ((n + 31) // 32) * 4
    for y in range(n - 1, -1, -1):
        bits = 0
        line = bytearray()
        for x in range(n):
            r, g, b, a = canvas.px[y][x]
            alpha = int(round(a * 255))
            colour += bytes((int(round(b)), int(round(g)), int(round(r)), alpha))
            bits = (bits << 1) | (1 if alpha == 0 else 0)
            if x % 8 == 7:
                line.append(bits)
                bits = 0
        if n % 8:
            line.append(bits << (8 - n % 8))
        line += b"\0" * (mask_row - len(line))
        mask += line
    return info + colour + mask


def ico_bytes(canvases):
    images = [icon_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.n, c.n, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    for style in STYLES:
        for variant in range(3):
            sizes = [printer(Canvas(n), style, variant) for n in (16, 32)]
            with open(os.path.join(HERE, "%sicon%d.ico" % (style, 700 + variant)), "wb") as f:
                f.write(ico_bytes(sizes))
        for number in range(920, 925):
            with open(os.path.join(HERE, "%smenu%d.bmp" % (style, number)), "wb") as f:
                f.write(bmp_bytes(menu_bitmap(number, style)))


if __name__ == "__main__":
    main()
