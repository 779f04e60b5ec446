#!/usr/bin/env python3
"""Draws the cartridge notice icons of the sample driver: icon32125.ico for
the resource library (a cartridge with a warning sign) and icon32124.ico
for the bitmap library (the same cartridge with a stop sign), each at 48,
32 and 16 pixels. Uses the drawing helpers of ../art/make-art.py; the
outputs are committed, so building never needs it.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_art", os.path.join(HERE, "..", "art", "make-art.py"))
art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(art)
art.HERE = HERE  # write beside this script


def notice_icon(badge):
    def build(c, k):
        art.cartridge(c, 3 * k, 2 * k, [art.CYAN, art.MAGENTA, art.YELLOW], w=18 * k, h=24 * k)
        badge(c, 22 * k, 22 * k, 9 * k)
    return build


if __name__ == "__main__":
    art.write_ico("icon32125.ico", art.icon(notice_icon(art.badge_warning), sizes=(48, 32, 16)))
    art.write_ico("icon32124.ico", art.icon(notice_icon(art.badge_cross), sizes=(48, 32, 16)))
