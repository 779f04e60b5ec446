#!/usr/bin/env python3
"""Draws the cartridge artwork of the sample resource and bitmap libraries.

Writes beside this script:
- the ink icons 779 to 790 (16 and 32 pixels) of the cartridge information
  dialog, once in the resource library's style (inkNNN.ico: light body) and
  once in the bitmap library's (alt-inkNNN.ico: dark blue body), so a test
  can tell which library an icon came from;
- the cartridge pictures of the package pop-up (pkgNNNNN.bmp, 80 x 120,
  24-bit), one per ink, showing the ink by its colour and its letters.

Uses the canvas of ../art/make-art.py. Pure Python; the outputs are
committed, so building never needs it.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("art", os.path.join(HERE, "..", "art", "make-art.py"))
art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(art)
art.HERE = HERE  # write_bmp / write_ico write here

Canvas = art.Canvas
LIGHT_CYAN = (120, 210, 245)
LIGHT_MAGENTA = (245, 140, 200)
DARK_YELLOW = (200, 160, 0)
GREEN_INK = (30, 160, 80)
PHOTO_BLACK = (60, 60, 60)
MATTE_BLACK = (10, 10, 10)
RED_INK = (220, 30, 40)
BLUE_INK = (40, 80, 220)
CLEAR = (235, 240, 245)
NAVY = (30, 50, 110)

# Ink icons: identifier -> ink bands of the cartridge drawn on it.
ICONS = {
    779: [art.BLACK],
    780: [MATTE_BLACK],
    782: [art.CYAN, art.MAGENTA, art.YELLOW],
    783: [art.CYAN],
    784: [art.MAGENTA],
    785: [art.YELLOW],
    786: [LIGHT_CYAN],
    787: [LIGHT_MAGENTA],
    788: [PHOTO_BLACK],
    789: [RED_INK],
    790: [BLUE_INK],
}

# Package pictures: identifier -> (letters, ink colour). Version 1 takes
# 31199 to 31222 by colour; the ink table of version 2 names the same ones.
PICTURES = {
    31199: ("CL", None),  # the colour cartridge: three bands
    31200: ("BK", art.BLACK),
    31201: ("C", art.CYAN),
    31202: ("M", art.MAGENTA),
    31203: ("Y", art.YELLOW),
    31204: ("LC", LIGHT_CYAN),
    31205: ("LM", LIGHT_MAGENTA),
    31206: ("DY", DARK_YELLOW),
    31207: ("GR", GREEN_INK),
    31208: ("PH", PHOTO_BLACK),
    31209: ("MB", MATTE_BLACK),
    31210: ("RD", RED_INK),
    31221: ("BL", BLUE_INK),
    31222: ("CLR", CLEAR),
}

# Strokes of the letters the pictures need, on a 4 x 6 grid.
FONT = {
    "B": [[(0, 0), (0, 6)], [(0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(3, 3), (4, 4), (4, 5), (3, 6), (0, 6)]],
    "C": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]],
    "D": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 1), (3, 0), (0, 0)]],
    "G": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3), (2, 3)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "K": [[(0, 0), (0, 6)], [(4, 0), (0, 4)], [(1, 3), (4, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3), (4, 0), (4, 6)]],
    "P": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "Y": [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
}


def letters(c, text, cx, top, size, colour):
    """Centred at cx; each letter 4 x 6 units of size / 6 pixels."""
    unit = size / 6.0
    width = len(text) * 4 * unit + (len(text) - 1) * 2 * unit
    x = cx - width / 2
    for ch in text:
        for stroke in FONT[ch]:
            c.polyline([(x + px * unit, top + py * unit) for px, py in stroke], unit * 1.1, colour)
        x += 6 * unit


def cartridge_icon(bands, body, edge):
    def build(c, k):
        c.round_rect(7 * k, 2 * k, 25 * k, 30 * k, 3 * k, edge)
        c.round_rect(8.5 * k, 3.5 * k, 23.5 * k, 28.5 * k, 2 * k, body)
        band = 18.0 / len(bands)
        for i, col in enumerate(bands):
            c.rect(11 * k, (7 + i * band) * k, 21 * k, (7 + (i + 1) * band - 0.8) * k, col)
        c.rect(13 * k, 27 * k, 19 * k, 30 * k, edge)  # the ink outlet
    return build


def package_picture(text, colour):
    c = Canvas(80, 120)
    c.round_rect(14, 6, 66, 112, 6, art.BODY_EDGE)
    c.round_rect(16, 8, 64, 110, 5, (240, 242, 245))
    if colour is None:
        for i, col in enumerate((art.CYAN, art.MAGENTA, art.YELLOW)):
            c.rect(20, 14 + i * 16, 60, 28 + i * 16, col)
    else:
        c.rect(20, 14, 60, 60, colour)
    c.rect(32, 108, 48, 116, art.BODY_EDGE)
    letters(c, text, 40, 70, 24, art.BLACK)
    return c


def main():
    for ident, bands in ICONS.items():
        art.write_ico("ink%d.ico" % ident, art.icon(cartridge_icon(bands, (236, 238, 242), art.BODY_EDGE)))
        art.write_ico("alt-ink%d.ico" % ident, art.icon(cartridge_icon(bands, (200, 214, 240), NAVY)))
    for ident, (text, colour) in PICTURES.items():
        art.write_bmp("pkg%d.bmp" % ident, package_picture(text, colour))


if __name__ == "__main__":
    main()
