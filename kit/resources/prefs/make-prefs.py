#!/usr/bin/env python3
"""Draws the pictures of the monitoring preferences and the entry icon dialog.

Two sets with the same identifiers, like the tray images (../tray): the
resource library's (sxres.dll, files without prefix) and the bitmap
library's (sxbmp.dll, prefix "alt-"), told apart by their colours:

  states400.bmp        the notification list's state images, two 16 x 16
                       images side by side (off, on), magenta (255, 0, 255)
                       where the list shows through
  preview500.bmp       105 x 80: a desktop corner whose notification area
                       shows no printer icon (the icon is switched off)
  preview501.bmp ..    the same with tray icon 0, 1 or 2 in the
  preview503.bmp       notification area and, above it, that icon large in
                       a balloon pointing at it

The resource library's desktop is teal, the bitmap library's violet.
Drawing and file writing are those of the status window artwork; the tray
icons are those of ../tray/make-tray.py. Run from anywhere; writes beside
this script. The files are committed, so building never needs Python.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def _load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


art = _load("make_art", os.path.join(HERE, "..", "art", "make-art.py"))
tray = _load("make_tray", os.path.join(HERE, "..", "tray", "make-tray.py"))

KEY = (255, 0, 255)
WIDTH, HEIGHT = 105, 80
BAR = 22  # taskbar height

STYLES = {
    "": {"sky": (30, 120, 130), "sky2": (90, 175, 170), "bar": (38, 44, 56), "tick": (0, 120, 215)},
    "alt-": {"sky": (80, 50, 140), "sky2": (160, 120, 200), "bar": (30, 20, 50), "tick": (150, 60, 200)},
}


def state_images(style):
    """Off and on: a check box, empty and ticked."""
    s = STYLES[style]
    c = art.Canvas(32, 16, bg=(0, 0, 0), alpha=0.0)
    for i in range(2):
        x = i * 16
        c.rect(x + 2, 2, x + 14, 14, (110, 110, 110))
        c.rect(x + 3, 3, x + 13, 13, art.WHITE)
        if i == 1:
            c.polyline([(x + 4.5, 8), (x + 7, 10.7), (x + 11.5, 5)], 2.0, s["tick"])
    return c


def preview(style, icon):
    """The corner of a desktop and its taskbar; icon None: no printer icon."""
    s = STYLES[style]
    c = art.Canvas(WIDTH, HEIGHT)
    top, bottom = s["sky"], s["sky2"]
    for y in range(HEIGHT - BAR):
        t = y / (HEIGHT - BAR - 1)
        c.rect(0, y, WIDTH, y + 1, tuple(a + (b - a) * t for a, b in zip(top, bottom)))
    c.rect(0, HEIGHT - BAR, WIDTH, HEIGHT, s["bar"])
    c.rect(0, HEIGHT - BAR, WIDTH, HEIGHT - BAR + 1, (90, 96, 110))
    # The clock as two bars of "text", and two system icons beside it.
    c.rect(78, HEIGHT - 15, 100, HEIGHT - 12, (220, 220, 225))
    c.rect(80, HEIGHT - 9, 98, HEIGHT - 7, (170, 170, 180))
    c.rect(62, HEIGHT - 16, 72, HEIGHT - 6, (150, 160, 175), )
    c.rect(64, HEIGHT - 14, 70, HEIGHT - 8, s["bar"])
    if icon is None:
        # Where the printer icon would be: nothing but an empty place.
        c.round_rect(40, HEIGHT - 19, 56, HEIGHT - 3, 2, (60, 66, 80))
        return c
    small = tray.Units(art.Canvas(16, 16, bg=(0, 0, 0), alpha=0.0))
    tray.printer(small, style, icon)
    paste(c, small.c, 40, HEIGHT - 19)
    # A balloon above the small icon with the icon large in it.
    c.round_rect(22, 8, 74, 50, 5, art.WHITE)
    c.poly([(42, 49), (52, 49), (48, HEIGHT - 21)], art.WHITE)
    large = tray.Units(art.Canvas(32, 32, bg=(0, 0, 0), alpha=0.0))
    tray.printer(large, style, icon)
    paste(c, large.c, 32, 13)
    return c


def paste(target, source, x, y):
    """Draws an averaged canvas onto another, pixel for pixel."""
    for row_index, row in enumerate(source.pixels()):
        for col, (r, g, b, a) in enumerate(row):
            if a:
                target.rect(x + col, y + row_index, x + col + 1, y + row_index + 1, (r, g, b), a / 255.0)


def main():
    for style in STYLES:
        art.write_bmp(os.path.join(HERE, "%sstates400.bmp" % style), state_images(style), key=KEY)
        art.write_bmp(os.path.join(HERE, "%spreview500.bmp" % style), preview(style, None))
        for icon in range(3):
            art.write_bmp(os.path.join(HERE, "%spreview%d.bmp" % (style, 501 + icon)), preview(style, icon))


if __name__ == "__main__":
    main()
