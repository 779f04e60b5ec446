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
blue; the menu bitmaps of the bitmap library sit on a blue tile. Drawing and
file writing are those of the status window artwork (../art/make-art.py).
Shapes are given in a 16-unit square. Run from anywhere; writes beside this
script. The files are committed, so building never needs Python.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_art", os.path.join(HERE, "..", "art", "make-art.py"))
art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(art)

KEY = (255, 0, 255)
CYAN, MAGENTA, YELLOW, BLACK, WHITE = art.CYAN, art.MAGENTA, art.YELLOW, art.BLACK, art.WHITE
PAPER_EDGE = (120, 120, 120)

# Printer bodies per library: outline, top and bottom of the body's shading.
STYLES = {
    "": {"edge": (70, 70, 70), "top": (236, 236, 236), "bottom": (168, 168, 168), "slot": (60, 60, 60)},
    "alt-": {"edge": (10, 30, 80), "top": (70, 110, 190), "bottom": (25, 55, 130), "slot": (5, 15, 45)},
}


class Units:
    """A canvas addressed in a 16-unit square."""

    def __init__(self, canvas):
        self.c = canvas
        self.k = canvas.w / 16.0
        self.one = 16.0 / canvas.w  # one pixel, in units

    def rect(self, x0, y0, x1, y1, colour, r=0.0):
        k = self.k
        if r > 0:
            self.c.round_rect(x0 * k, y0 * k, x1 * k, y1 * k, r * k, colour)
        else:
            self.c.rect(x0 * k, y0 * k, x1 * k, y1 * k, colour)

    def shaded(self, x0, y0, x1, y1, r, top, bottom):
        """A rounded rectangle shaded from top to bottom, one pixel row at a time."""
        k = self.k
        rows = int(round((y1 - y0) * k))
        for i in range(rows):
            t = i / max(1, rows - 1)
            colour = tuple(a + (b - a) * t for a, b in zip(top, bottom))
            ya, yb = y0 * k + i, y0 * k + i + 1

            def inside(x, y, ya=ya, yb=yb):
                if not (x0 * k <= x < x1 * k and ya <= y < yb):
                    return False
                cx = min(max(x, (x0 + r) * k), (x1 - r) * k)
                cy = min(max(y, (y0 + r) * k), (y1 - r) * k)
                return (x - cx) ** 2 + (y - cy) ** 2 <= (r * k) ** 2
            self.c.fill(inside, (x0 * k, ya, x1 * k, yb), colour)

    def poly(self, points, colour):
        self.c.poly([(x * self.k, y * self.k) for x, y in points], colour)

    def drop(self, cx, cy, r, colour):
        """An ink drop: a disc with a point on top."""
        self.c.circle(cx * self.k, cy * self.k, r * self.k, colour)
        self.poly([(cx, cy - 2.4 * r), (cx + r * 0.92, cy - 0.4 * r), (cx - r * 0.92, cy - 0.4 * r)], colour)


def printer(u, style, variant):
    """A desk printer with a sheet in its feed; the variant marks the sheet or
    the printer: 0 colour bands on the sheet, 1 an ink drop on the printed
    sheet, 2 black text lines (a monochrome printer)."""
    s = STYLES[style]
    one = u.one
    u.rect(4, 0, 12, 7, PAPER_EDGE)
    u.rect(4 + one, one, 12 - one, 7, WHITE)
    if variant == 0:
        for i, ink in enumerate((CYAN, MAGENTA, YELLOW)):
            u.rect(6, 2 + i, 10, 3 + i, ink)
    elif variant == 2:
        for i in range(2):
            u.rect(6, 2 + 2 * i, 10 - i, 3 + 2 * i, BLACK)
    u.rect(0, 5, 16, 13, s["edge"], r=2)
    u.shaded(one, 5 + one, 16 - one, 13 - one, 2 - one, s["top"], s["bottom"])
    u.rect(2, 10, 14, 11, s["slot"])
    u.rect(4, 11, 12, 16, PAPER_EDGE)
    u.rect(4 + one, 11, 12 - one, 16 - one, WHITE)
    u.rect(12, 7, 14, 8.5, (40, 200, 60))
    if variant == 1:
        u.drop(10, 13.4, 2.2, WHITE)
        u.drop(10, 13.4, 1.5, MAGENTA)


def menu_bitmap(number, style):
    u = Units(art.Canvas(16, 16, bg=(0, 0, 0), alpha=0.0))
    if style == "alt-":
        u.rect(0, 0, 16, 16, (40, 80, 170), r=3)
        u.rect(1, 1, 15, 15, (215, 228, 250), r=2)
    if number == 920:  # nozzle check: the staircase pattern in four inks
        u.rect(2, 1, 14, 15, PAPER_EDGE)
        u.rect(3, 2, 13, 14, WHITE)
        for i, ink in enumerate((CYAN, MAGENTA, YELLOW, BLACK)):
            for step in range(3):
                u.rect(4 + i * 2, 3 + step * 4 + i % 2, 5 + i * 2, 5 + step * 4 + i % 2, ink)
    elif number == 921:  # head cleaning: a print head with a drop below it
        u.rect(2, 1, 14, 7, (50, 50, 60), r=1)
        u.rect(3, 2, 13, 6, (140, 150, 170))
        u.rect(4, 7, 12, 8, (50, 50, 60))
        u.drop(8, 12.5, 2.4, (0, 100, 190))
        u.rect(7, 12, 8, 13, (150, 200, 240))
    elif number == 922:  # print head alignment: lines and one matching pair
        u.rect(2, 1, 14, 15, PAPER_EDGE)
        u.rect(3, 2, 13, 14, WHITE)
        for i in range(4):
            colour = (210, 30, 30) if i == 2 else (60, 60, 60)
            u.rect(4 + i * 2, 3, 5 + i * 2, 8, colour)
            offset = 0 if i == 2 else (1 if i % 2 else -1)
            u.rect(4 + i * 2 + offset, 8, 5 + i * 2 + offset, 13, colour)
    elif number == 923:  # order ink: a cartridge with a drop on its label
        u.rect(3, 1, 13, 15, (40, 40, 50), r=1)
        u.rect(4, 2, 12, 14, (205, 205, 215))
        u.rect(4, 8, 12, 14, MAGENTA)
        u.drop(8, 11.3, 1.7, WHITE)
        u.rect(6, 3, 10, 5, (110, 110, 120))
    elif number == 924:  # driver update: an arrow down into a tray
        u.rect(6, 1, 10, 7, (30, 150, 60))
        u.poly([(2.5, 7), (13.5, 7), (8, 12.5)], (30, 150, 60))
        u.rect(2, 12, 14, 15, (70, 70, 80), r=1)
        u.rect(3, 12, 13, 13, (160, 160, 170))
    return u.c


def main():
    for style in STYLES:
        for variant in range(3):
            canvases = []
            for size in (16, 32):
                u = Units(art.Canvas(size, size, bg=(0, 0, 0), alpha=0.0))
                printer(u, style, variant)
                canvases.append(u.c)
            art.write_ico(os.path.join(HERE, "%sicon%d.ico" % (style, 700 + variant)), canvases)
        for number in range(920, 925):
            art.write_bmp(os.path.join(HERE, "%smenu%d.bmp" % (style, number)), menu_bitmap(number, style), key=KEY)


if __name__ == "__main__":
    main()
