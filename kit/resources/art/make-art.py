#!/usr/bin/env python3
"""Draws the status window artwork of the sample resource library.

Writes beside this script: the status pictures and animation frames
(111 x 88, 24-bit BMP), the printing animation (589-591), the logo (595,
120 x 42) and the icons (16 and 32 pixels, 32-bit with alpha) as ICO files.
Shapes are drawn at four times the size and averaged down, so edges are
smooth. Pure Python; the outputs are committed, so building never needs it.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # supersampling factor

WHITE = (255, 255, 255)
BODY = (214, 218, 224)
BODY_DARK = (150, 156, 166)
BODY_EDGE = (96, 102, 112)
SLOT = (54, 58, 66)
PAPER = (250, 250, 250)
PAPER_EDGE = (170, 174, 180)
GREEN = (40, 170, 70)
RED = (210, 40, 40)
AMBER = (245, 180, 20)
BLUE = (40, 110, 200)
CYAN = (0, 174, 239)
MAGENTA = (236, 0, 140)
YELLOW = (255, 222, 0)
BLACK = (30, 30, 30)
GREY = (120, 120, 120)


class Canvas:
    """RGBA canvas drawn at SS times its size."""

    def __init__(self, w, h, bg=WHITE, alpha=1.0):
        self.w, self.h = w, h
        self.W, self.H = w * SS, h * SS
        self.px = [[bg[0], bg[1], bg[2], alpha] for _ in range(self.W * self.H)]

    def _blend(self, i, colour, a=1.0):
        p = self.px[i]
        if a >= 1.0:
            p[0], p[1], p[2], p[3] = colour[0], colour[1], colour[2], 1.0
            return
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for k in range(3):
            p[k] = (colour[k] * a + p[k] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def fill(self, inside, bbox, colour, a=1.0):
        x0, y0, x1, y1 = bbox
        X0 = max(0, int(math.floor(x0 * SS)))
        Y0 = max(0, int(math.floor(y0 * SS)))
        X1 = min(self.W, int(math.ceil(x1 * SS)) + 1)
        Y1 = min(self.H, int(math.ceil(y1 * SS)) + 1)
        for Y in range(Y0, Y1):
            y = (Y + 0.5) / SS
            row = Y * self.W
            for X in range(X0, X1):
                if inside((X + 0.5) / SS, y):
                    self._blend(row + X, colour, a)

    def rect(self, x0, y0, x1, y1, colour, a=1.0):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), colour, a)

    def round_rect(self, x0, y0, x1, y1, r, colour, a=1.0):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, (x0, y0, x1, y1), colour, a)

    def ellipse(self, cx, cy, rx, ry, colour, a=1.0):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                  (cx - rx, cy - ry, cx + rx, cy + ry), colour, a)

    def circle(self, cx, cy, r, colour, a=1.0):
        self.ellipse(cx, cy, r, r, colour, a)

    def ring(self, cx, cy, r, width, colour):
        self.fill(lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r,
                  (cx - r, cy - r, cx + r, cy + r), colour)

    def poly(self, pts, colour, a=1.0):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        n = len(pts)

        def inside(x, y):
            c = False
            j = n - 1
            for i in range(n):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), colour, a)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)
        self.circle(x0, y0, width / 2, colour)
        self.circle(x1, y1, width / 2, colour)

    def polyline(self, pts, width, colour):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], width, colour)

    def arc(self, cx, cy, r, start, end, width, colour, steps=24):
        pts = [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
                cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]
        self.polyline(pts, width, colour)

    def pixels(self):
        """Averaged down: rows of (r, g, b, a) with a in 0..255."""
        out = []
        n = SS * SS
        for y in range(self.h):
            row = []
            for x in range(self.w):
                r = g = b = a = 0.0
                for sy in range(SS):
                    base = (y * SS + sy) * self.W + x * SS
                    for sx in range(SS):
                        p = self.px[base + sx]
                        r += p[0] * p[3]
                        g += p[1] * p[3]
                        b += p[2] * p[3]
                        a += p[3]
                if a > 0:
                    row.append((round(r / a), round(g / a), round(b / a), round(a / n * 255)))
                else:
                    row.append((0, 0, 0, 0))
            out.append(row)
        return out


def write_bmp(name, canvas, key=None):
    """Flattened on white; with a key colour, pixels less than half covered
    are that colour exactly (where a menu shows through)."""
    rows = canvas.pixels()
    w, h = canvas.w, canvas.h
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            if key is not None and a < 128:
                line += bytes((key[2], key[1], key[0]))
                continue
            if key is not None:
                a = 255
            # Flatten on white.
            line += bytes((round(b * a / 255 + 255 * (1 - a / 255)), round(g * a / 255 + 255 * (1 - a / 255)),
                           round(r * a / 255 + 255 * (1 - a / 255))))
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def write_ico(name, canvases):
    images = []
    for c in canvases:
        rows = c.pixels()
        w, h = c.w, c.h
        xor = bytearray()
        for row in reversed(rows):
            for r, g, b, a in row:
                xor += bytes((b, g, r, a))
        mask_stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            bits = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((w, h, info + xor + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out)


# --- The printer ----------------------------------------------------------------

def printer(c, ox=0.0, paper_out=0.0, tray_paper=True, cover_open=False, led=GREEN):
    """A desktop inkjet printer seen from the front, about 80 x 50 pixels."""
    # Paper support at the back, with paper standing in it.
    c.poly([(30 + ox, 30), (34 + ox, 12), (76 + ox, 12), (80 + ox, 30)], BODY_DARK)
    if tray_paper:
        c.poly([(36 + ox, 29), (39 + ox, 8), (71 + ox, 8), (74 + ox, 29)], PAPER_EDGE)
        c.poly([(37 + ox, 29), (40 + ox, 9), (70 + ox, 9), (73 + ox, 29)], PAPER)
    # Body.
    c.round_rect(14 + ox, 28, 97 + ox, 66, 6, BODY_EDGE)
    c.round_rect(15 + ox, 29, 96 + ox, 65, 5, BODY)
    c.rect(15 + ox, 29, 96 + ox, 34, (232, 235, 239))
    if cover_open:
        c.poly([(22 + ox, 29), (88 + ox, 29), (94 + ox, 18), (16 + ox, 18)], (190, 196, 204))
        c.rect(24 + ox, 30, 86 + ox, 36, SLOT)
    # Output slot and front tray.
    c.rect(24 + ox, 48, 87 + ox, 52, SLOT)
    c.poly([(22 + ox, 65), (89 + ox, 65), (93 + ox, 74), (18 + ox, 74)], BODY_DARK)
    if paper_out > 0:
        c.rect(30 + ox, 50, 81 + ox, 50 + paper_out, PAPER_EDGE)
        c.rect(31 + ox, 50, 80 + ox, 49 + paper_out, PAPER)
        for i in range(1, int(paper_out // 5) + 1):
            c.rect(36 + ox, 50 + i * 5 - 2, 66 + ox, 50 + i * 5 - 1, (190, 194, 200))
    # Buttons and the light.
    c.circle(86 + ox, 40, 2.2, led)
    c.round_rect(22 + ox, 38, 34 + ox, 42, 1.5, BODY_DARK)


def badge_check(c, x, y, r=11):
    c.circle(x, y, r, GREEN)
    c.polyline([(x - r * 0.5, y), (x - r * 0.12, y + r * 0.4), (x + r * 0.5, y - r * 0.4)], r * 0.28, WHITE)


def badge_cross(c, x, y, r=11):
    c.circle(x, y, r, RED)
    d = r * 0.42
    c.line(x - d, y - d, x + d, y + d, r * 0.28, WHITE)
    c.line(x - d, y + d, x + d, y - d, r * 0.28, WHITE)


def badge_warning(c, x, y, r=12):
    c.poly([(x, y - r), (x + r * 1.05, y + r * 0.8), (x - r * 1.05, y + r * 0.8)], (150, 100, 0))
    c.poly([(x, y - r + 2.2), (x + r * 1.05 - 2.6, y + r * 0.8 - 1.3), (x - r * 1.05 + 2.6, y + r * 0.8 - 1.3)], AMBER)
    c.line(x, y - r * 0.35, x, y + r * 0.2, r * 0.2, BLACK)
    c.circle(x, y + r * 0.5, r * 0.12, BLACK)


def badge_question(c, x, y, r=11):
    c.circle(x, y, r, BLUE)
    c.arc(x, y - r * 0.22, r * 0.36, 180, 400, r * 0.22, WHITE)
    c.line(x + r * 0.04, y + r * 0.12, x, y + r * 0.3, r * 0.22, WHITE)
    c.circle(x, y + r * 0.6, r * 0.13, WHITE)


def cartridge(c, x, y, colours, w=14, h=18):
    c.round_rect(x, y, x + w, y + h, 2, BODY_EDGE)
    c.round_rect(x + 1, y + 1, x + w - 1, y + h - 1, 1.5, (235, 237, 240))
    band = (h - 6) / len(colours)
    for i, col in enumerate(colours):
        c.rect(x + 3, y + 4 + i * band, x + w - 3, y + 4 + (i + 1) * band - 1, col)


def wrench(c, x, y, angle):
    a = math.radians(angle)
    dx, dy = math.cos(a), math.sin(a)
    x0, y0 = x - dx * 10, y - dy * 10
    x1, y1 = x + dx * 10, y + dy * 10
    c.line(x0, y0, x1, y1, 4, GREY)
    c.circle(x1, y1, 5, GREY)
    c.circle(x1 + dx * 2.5, y1 + dy * 2.5, 2.6, WHITE)


def jam(c, ox=0.0, lift=0.0):
    # A crumpled sheet caught in the output slot.
    c.poly([(38 + ox, 50), (50 + ox, 44 - lift), (58 + ox, 52), (68 + ox, 43 - lift), (76 + ox, 50),
            (72 + ox, 58), (60 + ox, 55), (48 + ox, 60)], PAPER_EDGE)
    c.poly([(40 + ox, 50), (50 + ox, 45.5 - lift), (58 + ox, 53), (68 + ox, 44.5 - lift), (74 + ox, 50),
            (71 + ox, 56.5), (60 + ox, 53.5), (48 + ox, 58.5)], PAPER)


def picture(build):
    c = Canvas(111, 88)
    build(c)
    return c


def still_pictures():
    write_bmp("status750.bmp", picture(lambda c: (printer(c, -6, led=GREY),
                                                   c.polyline([(92, 60), (100, 60), (100, 74)], 2.5, SLOT))))
    write_bmp("status752.bmp", picture(lambda c: (printer(c, -6, led=RED), jam(c, -6))))
    write_bmp("status758.bmp", picture(lambda c: (printer(c, -6, led=RED))))
    write_bmp("status759.bmp", picture(lambda c: (printer(c, -6))))
    write_bmp("status760.bmp", picture(lambda c: (printer(c, -6, tray_paper=False, led=AMBER))))
    write_bmp("status761.bmp", picture(lambda c: (printer(c, -12, led=AMBER),
                                                   cartridge(c, 80, 46, [BLACK]), cartridge(c, 95, 46, [CYAN, MAGENTA, YELLOW]))))
    write_bmp("status762.bmp", picture(lambda c: (printer(c, -6, led=AMBER), wrench(c, 99, 64, -70))))


def animations():
    # Paper going into an empty printer (list 770).
    for i, depth in enumerate((0, 8, 16)):
        def build(c, depth=depth):
            printer(c, -6, tray_paper=False, led=AMBER)
            c.poly([(30, 29 - 16 + depth), (33, 2 + depth), (65, 2 + depth), (68, 29 - 16 + depth)], PAPER_EDGE)
            c.poly([(31, 28 - 16 + depth), (34, 3 + depth), (64, 3 + depth), (67, 28 - 16 + depth)], PAPER)
        write_bmp("anim770_%d.bmp" % (i + 1), picture(build))
    # A sheet stuck half way (list 814).
    for i, lift in enumerate((0, 3)):
        write_bmp("anim814_%d.bmp" % (i + 1), picture(lambda c, lift=lift: (printer(c, -6, led=RED), jam(c, -6, lift))))
    # The cover open, its light blinking (list 821).
    for i, led in enumerate((AMBER, BODY_DARK)):
        write_bmp("anim821_%d.bmp" % (i + 1), picture(lambda c, led=led: (printer(c, -6, cover_open=True, led=led))))
    # Maintenance: a turning wrench (list 822).
    for i, angle in enumerate((-70, -40)):
        write_bmp("anim822_%d.bmp" % (i + 1), picture(lambda c, angle=angle: (printer(c, -6, led=AMBER),
                                                                              wrench(c, 99, 64, angle))))
    # Printing (589 to 591): the sheet comes out further each frame.
    for i, out in enumerate((4, 10, 16)):
        write_bmp("printing%d.bmp" % (589 + i), picture(lambda c, out=out: printer(c, 0, paper_out=out)))


def guide_frames():
    # Step guide frames (160 x 120): the ink guide's first page opens the
    # cover (11201, 11202), its second lifts the cartridge out (11203, 11204).
    def frame(build):
        c = Canvas(160, 120)
        build(c)
        return c
    write_bmp("guide11201.bmp", frame(lambda c: printer(c, 24, led=AMBER)))
    write_bmp("guide11202.bmp", frame(lambda c: printer(c, 24, cover_open=True, led=AMBER)))
    for i, lift in enumerate((0, 22)):
        def build(c, lift=lift):
            printer(c, 24, cover_open=True, led=AMBER)
            cartridge(c, 66, 80 - lift, [CYAN, MAGENTA, YELLOW], w=20, h=26)
            c.poly([(124, 96 - lift), (132, 84 - lift), (140, 96 - lift)], BLUE)
            c.rect(129.5, 95 - lift, 134.5, 112 - lift, BLUE)
        write_bmp("guide%d.bmp" % (11203 + i), frame(build))


def logo():
    c = Canvas(120, 42)
    for i, col in enumerate((CYAN, MAGENTA, YELLOW, BLACK)):
        x = 14 + i * 15
        c.circle(x, 25, 6.5, col)
        c.poly([(x - 5.6, 22), (x, 8), (x + 5.6, 22)], col)
    # A swoosh under the drops, and a print-head bar.
    c.arc(40, -30, 62, 62, 118, 2.2, BLUE, steps=40)
    c.round_rect(74, 14, 112, 30, 4, (60, 70, 90))
    c.rect(78, 20, 108, 24, (200, 206, 214))
    write_bmp("logo595.bmp", c)


def icon(build, sizes=(32, 16)):
    out = []
    for s in sizes:
        c = Canvas(s, s, bg=(0, 0, 0), alpha=0.0)
        build(c, s / 32.0)
        out.append(c)
    return out


def icons():
    write_ico("icon510.ico", icon(lambda c, k: badge_warning(c, 16 * k, 17 * k, 14.5 * k)))
    write_ico("icon511.ico", icon(lambda c, k: badge_check(c, 16 * k, 16 * k, 14.5 * k)))
    write_ico("icon512.ico", icon(lambda c, k: badge_cross(c, 16 * k, 16 * k, 14.5 * k)))

    def window_icon(c, k):
        c.poly([(9 * k, 12 * k), (11 * k, 3 * k), (21 * k, 3 * k), (23 * k, 12 * k)], PAPER_EDGE)
        c.poly([(10 * k, 12 * k), (12 * k, 4 * k), (20 * k, 4 * k), (22 * k, 12 * k)], PAPER)
        c.round_rect(2 * k, 11 * k, 30 * k, 25 * k, 3 * k, BODY_EDGE)
        c.round_rect(3 * k, 12 * k, 29 * k, 24 * k, 2.5 * k, BODY)
        c.rect(7 * k, 18 * k, 25 * k, 20 * k, SLOT)
        c.poly([(6 * k, 24 * k), (26 * k, 24 * k), (28 * k, 29 * k), (4 * k, 29 * k)], BODY_DARK)
        c.circle(26 * k, 15 * k, 1.5 * k, GREEN)
        for i, col in enumerate((CYAN, MAGENTA, YELLOW)):
            c.rect((8 + 3 * i) * k, 14 * k, (10 + 3 * i) * k, 16 * k, col)
    write_ico("icon621.ico", icon(window_icon))

    def bulb(c, k):
        c.circle(16 * k, 12 * k, 9.5 * k, (150, 110, 0))
        c.circle(16 * k, 12 * k, 8 * k, (255, 226, 90))
        c.poly([(11 * k, 17 * k), (21 * k, 17 * k), (19.5 * k, 23 * k), (12.5 * k, 23 * k)], (255, 226, 90))
        c.circle(13 * k, 9 * k, 2.5 * k, (255, 250, 220))
        c.round_rect(12 * k, 23 * k, 20 * k, 29 * k, 1.5 * k, GREY)
        c.rect(12 * k, 25 * k, 20 * k, 26 * k, (200, 200, 200))
    write_ico("icon631.ico", icon(bulb))

    def drop(colour, level, cross):
        def build(c, k):
            c.circle(16 * k, 20 * k, 10 * k, BODY_EDGE)
            c.poly([(6.8 * k, 16 * k), (16 * k, 1 * k), (25.2 * k, 16 * k)], BODY_EDGE)
            c.circle(16 * k, 20 * k, 8.5 * k, WHITE)
            c.poly([(8.4 * k, 16.5 * k), (16 * k, 3.8 * k), (23.6 * k, 16.5 * k)], WHITE)
            c.fill(lambda x, y: y >= (29 - 26 * level) * k and ((x - 16 * k) ** 2 + (y - 20 * k) ** 2 <= (8.5 * k) ** 2
                                                               or (y <= 16.5 * k and abs(x - 16 * k) <= (y - 3.8 * k) * 0.6)),
                   (0, 0, 32 * k, 32 * k), colour)
            if cross:
                badge_cross(c, 24 * k, 24 * k, 7.5 * k)
        return build
    write_ico("icon15110.ico", icon(drop(AMBER, 0.3, False)))
    write_ico("icon15111.ico", icon(drop(RED, 0.0, True)))


if __name__ == "__main__":
    still_pictures()
    animations()
    guide_frames()
    logo()
    icons()
