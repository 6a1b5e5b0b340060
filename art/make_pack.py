#!/usr/bin/env python3
"""Draws the bundled Tavolk art pack and writes it as .TVK files with SAUCE records.

Every picture is drawn on a grid of text cells (code page 437 character, foreground 0-15,
background 0-7, blink) and then written as ANSI: CR LF line ends, SGR codes 0 1 5 30-37
40-47, and cursor positioning where a piece needs it. A row that fills all 80 columns is
not followed by CR LF, because the cursor already went on to the next row.

Python 3 standard library only; the output is the same on every run.
usage: make_pack.py [OUTPUT_DIR]   (default: the directory of this script)
"""
import math
import os
import random
import struct
import sys
import textwrap

WIDTH = 80
GROUP = "Tavolk"

# Code page 437 characters by name.
FULL, LOWER, UPPER, LEFT, RIGHT = 0xDB, 0xDC, 0xDF, 0xDD, 0xDE
LIGHT, MEDIUM, DARK = 0xB0, 0xB1, 0xB2
SHADES = (None, LIGHT, MEDIUM, DARK)
SQUARE, DOT, BULLET = 0xFE, 0xFA, 0xF9

# PC colours.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)
ANSI_OF_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def cp(text):
    return list(text.encode("cp437"))


class Canvas:
    def __init__(self, rows):
        self.rows = rows
        self.cells = [[[32, GREY, BLACK, 0] for _ in range(WIDTH)] for _ in range(rows)]
        self.overlays = []  # pieces drawn later by cursor positioning: (row, col, cells)
        self.frames = []  # (x0, y0, x1, y1) of every frame, checked when the piece is done

    def inside(self, x, y):
        return 0 <= x < WIDTH and 0 <= y < self.rows

    def put(self, x, y, ch, fg=GREY, bg=BLACK, blink=0):
        if self.inside(x, y):
            self.cells[y][x] = [ch, fg, bg, blink]

    def text(self, x, y, s, fg=GREY, bg=BLACK, blink=0):
        for i, ch in enumerate(cp(s)):
            self.put(x + i, y, ch, fg, bg, blink)

    def centre(self, y, s, fg=GREY, bg=BLACK):
        self.text((WIDTH - len(s)) // 2, y, s, fg, bg)

    def colours(self, x, y):
        """The top and bottom colour of a cell, as near as two colours can say it."""
        ch, fg, bg, _ = self.cells[y][x]
        if ch == UPPER:
            return fg, bg
        if ch == LOWER:
            return bg, fg
        if ch == FULL or ch == DARK:
            return fg, fg
        if ch == MEDIUM or ch == LIGHT or ch == 32:
            return bg, bg
        return bg, bg

    def pixels(self, fn, y0=0, y1=None, x0=0, x1=WIDTH):
        """Paints at two pixels per cell, one above the other. fn(x, py) gives a colour
        0-15, a shade (hi, lo, level) or None to leave the pixel as it is."""
        y1 = self.rows if y1 is None else y1
        for y in range(max(0, y0), min(self.rows, y1)):
            for x in range(max(0, x0), min(WIDTH, x1)):
                t = fn(x, 2 * y)
                b = fn(x, 2 * y + 1)
                if t is None and b is None:
                    continue
                old_t, old_b = self.colours(x, y)
                self.cells[y][x] = halves(old_t if t is None else t, old_b if b is None else b)


def pure(c):
    if isinstance(c, tuple):
        hi, lo, level = c
        return hi if level >= 2 else lo
    return c


def halves(t, b):
    """One cell showing colour t above colour b."""
    if t == b:
        if isinstance(t, tuple):
            hi, lo, level = t
            return [SHADES[level], hi, lo, 0]
        return [32, GREY, t, 0] if t < 8 else [FULL, t, BLACK, 0]
    t, b = pure(t), pure(b)
    if t == b:
        return halves(t, t)
    if b < 8:
        return [UPPER, t, b, 0]
    if t < 8:
        return [LOWER, b, t, 0]
    return [UPPER, t, b - 8, 0]  # two bright halves: the lower one shows in its dark form


def ramp_cell(ramp, value, noise=0.0):
    """A cell from a list of colours and shades at a position 0..1 along it."""
    v = min(max(value + noise, 0.0), 0.9999)
    step = ramp[int(v * len(ramp))]
    return halves(step, step)


# ---------------------------------------------------------------------------------------
# Writing ANSI and SAUCE.


class Encoder:
    def __init__(self):
        self.out = bytearray()
        self.fg, self.bg, self.blink = GREY, BLACK, 0

    def sgr(self, fg, bg, blink):
        codes = []
        bright = fg >= 8
        if (self.fg >= 8 and not bright) or (self.blink and not blink):
            codes.append(0)
            self.fg, self.bg, self.blink = GREY, BLACK, 0
        if bright and self.fg < 8:
            codes.append(1)
        if blink and not self.blink:
            codes.append(5)
        if (fg & 7) != (self.fg & 7):
            codes.append(30 + ANSI_OF_PC[fg & 7])
        if bg != self.bg:
            codes.append(40 + ANSI_OF_PC[bg])
        if codes:
            self.out += b"\x1b[" + ";".join(map(str, codes)).encode() + b"m"
        self.fg, self.bg, self.blink = fg, bg, blink

    def cell(self, ch, fg, bg, blink):
        # A blank shows only its background, a full block only its foreground: keep whatever
        # is set for the other, so fewer codes are written.
        if ch == 32:
            fg, blink = self.fg, self.blink
        elif ch == FULL:
            bg = self.bg
        self.sgr(fg, bg, blink)
        self.out.append(ch)

    def row(self, cells):
        end = WIDTH
        while end > 0 and cells[end - 1][0] == 32 and cells[end - 1][2] == BLACK:
            end -= 1
        if end < WIDTH:
            for cell in cells[:end]:
                self.cell(*cell)
            self.out += b"\r\n"
            return
        # A full row already takes the cursor to the next row, so a line end behind it would
        # leave a blank row; without one, rows would run together into lines too long to read
        # in one piece. So the last cell is written after the line end: up a row, over to
        # column 79, and the cursor wraps on to the next row as before.
        for cell in cells[:WIDTH - 1]:
            self.cell(*cell)
        self.out += b"\r\n\x1b[A\x1b[79C"
        self.cell(*cells[WIDTH - 1])

    def raw(self, data):
        self.out += data


def encode(canvas):
    """The rows of the canvas top to bottom, then the overlays. An overlay is a block of
    cells drawn at a screen position: ESC [ row ; col H, and each of its lines starts at the
    position kept by ESC [ s, taken back by ESC [ u and moved down by ESC [ B. None in a line
    leaves that cell as it is (ESC [ n C steps over it)."""
    e = Encoder()
    e.raw(b"\x1b[0m")
    for row in canvas.cells:
        e.row(row)
    for row, col, lines in canvas.overlays:
        # every overlay line ends with a line end too, to keep lines short; the cursor it
        # moves is put back right after
        e.raw(b"\x1b[%d;%dH" % (row + 1, col + 1))
        for i, line in enumerate(lines):
            if i:
                e.raw(b"\x1b[u\x1b[B")
            e.raw(b"\x1b[s")
            skip = 0
            for cell in line:
                if cell is None:
                    skip += 1
                    continue
                if skip:
                    e.raw(b"\x1b[%dC" % skip if skip > 1 else b"\x1b[C")
                    skip = 0
                e.cell(*cell)
            e.raw(b"\r\n")
    if canvas.overlays:
        e.raw(b"\x1b[%d;1H" % canvas.rows)
    e.sgr(GREY, BLACK, 0)
    return bytes(e.out)


def field(text, width, fill=b" "):
    data = text.encode("cp437")[:width]
    return data + fill * (width - len(data))


def sauce(title, author, date, data_size, rows):
    record = b"SAUCE00" + field(title, 35) + field(author, 20) + field(GROUP, 20)
    record += date.encode() + struct.pack("<I", data_size)
    record += bytes([1, 1]) + struct.pack("<HHHH", WIDTH, rows, 0, 0)
    record += bytes([0, 0]) + field("IBM VGA", 22, b"\0")
    assert len(record) == 128
    return record


FRAME_GLYPHS = {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC}


def check_frames(name, canvas):
    """Stops when text or a drawing went over a frame's border."""
    for x0, y0, x1, y1 in canvas.frames:
        border = [(x, y) for x in range(x0, x1 + 1) for y in (y0, y1)]
        border += [(x, y) for y in range(y0, y1 + 1) for x in (x0, x1)]
        for x, y in border:
            if canvas.inside(x, y) and canvas.cells[y][x][0] not in FRAME_GLYPHS:
                sys.exit("%s: row %d column %d covers the frame" % (name, y + 1, x + 1))


def write_piece(directory, name, canvas, title, author, date):
    check_frames(name, canvas)
    data = encode(canvas)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data + b"\x1a" + sauce(title, author, date, len(data), canvas.rows))
    return name, title, author, canvas.rows


# ---------------------------------------------------------------------------------------
# TAVOLK.TVK: the group logo in shaded chrome block letters.

LOGO_FONT = {
    "T": ["###########"] * 4 + ["...####...."] * 12,
    "A": ["..#######..", ".#########.", "####...####", "####...####", "####...####",
          "####...####", "###########", "###########", "####...####", "####...####",
          "####...####", "####...####", "####...####", "####...####", "####...####",
          "####...####"],
    "V": ["####...####"] * 9 + ["####...####", ".####.####.", ".####.####.", "..#######..",
                                "..#######..", "...#####...", "....###...."],
    "O": [".#########.", "###########", "####...####"] + ["####...####"] * 10
         + ["####...####", "###########", ".#########."],
    "L": ["####......."] * 13 + ["####.......", "###########", "###########"],
    "K": ["####...####", "####..####.", "####.####..", "########...", "#######....",
          "######.....", "#######....", "########...", "####.####..", "####..####.",
          "####...####", "####...####", "####...####", "####...####", "####...####",
          "####...####"],
}

# Chrome: white on top, shaded down to a dark horizon line across the middle, blue below.
# Both pixels of a cell row share a step, so a shade step shows as its shading character.
CHROME = [WHITE, WHITE, (WHITE, CYAN, 3), (WHITE, CYAN, 3), (LCYAN, CYAN, 2),
          (LCYAN, CYAN, 2), (LCYAN, BLUE, 1), (LCYAN, BLUE, 1), BLUE, LBLUE, (LBLUE, BLUE, 3),
          (LBLUE, BLUE, 3), (LBLUE, BLUE, 1), (LBLUE, BLUE, 1), BLUE, BLUE]


def logo_mask(word, x0, spacing=2):
    mask = set()
    x = x0
    for letter in word:
        glyph = LOGO_FONT[letter]
        for py, line in enumerate(glyph):
            for dx, c in enumerate(line):
                if c == "#":
                    mask.add((x + dx, py))
        x += len(glyph[0]) + spacing
    return mask


FIRE = [WHITE, WHITE, (YELLOW, BROWN, 3), (YELLOW, BROWN, 3), (YELLOW, RED, 2),
        (YELLOW, RED, 2), (LRED, RED, 2), (LRED, RED, 2), RED, LRED, (LRED, RED, 1),
        (LRED, RED, 1), (RED, MAGENTA, 2), (RED, MAGENTA, 2), MAGENTA, MAGENTA]


def draw_logo(c, word, x0, row0, ramp=CHROME, shadow=DGREY, reflect=True,
              edges=(WHITE, LCYAN, CYAN, BLUE), floor=BLUE):
    mask = logo_mask(word, x0)
    height = 16

    def px(x, py):
        ly = py - 2 * row0
        if (x, ly) in mask:
            # a bright edge on the left of every stroke, a dark one on the right
            if (x - 1, ly) not in mask and ly != 8:
                return edges[0] if ly < 8 else edges[1]
            if (x + 1, ly) not in mask:
                return edges[2] if ly < 8 else edges[3]
            return ramp[ly]
        if (x - 1, ly - 2) in mask and ly >= 2:
            return shadow
        if reflect and height + 1 <= ly < height + 7:
            # the letters mirrored in a dark floor, fading out
            my = 2 * height - ly
            if (x, my) in mask:
                return (floor, BLACK, 1 if ly > height + 3 else 2)
        return None

    c.pixels(px, row0, row0 + 12)


def piece_logo(rng):
    c = Canvas(25)
    # sparse stars over the letters
    for _ in range(38):
        x, y = rng.randrange(WIDTH), rng.randrange(0, 3)
        c.put(x, y, rng.choice([DOT, DOT, ord("."), ord("+")]), rng.choice([DGREY, GREY, LCYAN]))
    draw_logo(c, "TAVOLK", 2, 3)
    c.centre(15, "t  a  v  o  l  k     a  r  t     g  r  o  u  p", LCYAN)
    bar = [(0.0, DGREY), (0.18, BLUE), (0.35, LBLUE), (0.5, LCYAN)]
    for x in range(8, 72):
        d = 0.5 - abs(x - 39.5) / 64
        col = [k for v, k in bar if d >= v][-1]
        c.put(x, 16, 0xC4, col)
    for x, y in ((7, 16), (72, 16)):
        c.put(x, y, SQUARE, LBLUE)

    words = ("ansi", "ascii", "code", "music", "courier")
    x = 14
    for i, w in enumerate(words):
        c.text(x, 18, w, WHITE if i % 2 == 0 else LCYAN)
        x += len(w)
        if i < len(words) - 1:
            c.text(x, 18, "  ·  ", BLUE)
            x += 5
    c.centre(20, "since nineteen ninety-two", GREY)
    c.centre(21, "world hq: the iron lantern  │  node two: glasshouse", DGREY)
    c.text(61, 23, "logo", DGREY)
    c.text(66, 23, "vexel", LCYAN)
    c.text(71, 23, "·", BLUE)
    c.text(72, 23, "tvk!", WHITE)
    return c


# ---------------------------------------------------------------------------------------
# SKYLINE.TVK: a harbour city at midnight under a dusk-red horizon, mirrored in the water.

DUSK = [BLACK, BLACK, (BLUE, BLACK, 1), (BLUE, BLACK, 2), (BLUE, BLACK, 3), BLUE,
        (MAGENTA, BLUE, 1), (MAGENTA, BLUE, 2), (MAGENTA, BLUE, 3), MAGENTA,
        (LRED, MAGENTA, 1), (LRED, MAGENTA, 2), (RED, MAGENTA, 3), RED, (YELLOW, RED, 1),
        (YELLOW, RED, 2), (YELLOW, BROWN, 3)]


class Image:
    """A picture at two pixels per cell; every pixel a colour or a shade."""

    def __init__(self, rows, fill=BLACK):
        self.h = 2 * rows
        self.p = [[fill] * WIDTH for _ in range(self.h)]

    def set(self, x, py, c):
        if 0 <= x < WIDTH and 0 <= py < self.h:
            self.p[py][x] = c

    def get(self, x, py):
        return self.p[py][x]

    def rect(self, x0, py0, x1, py1, c):
        for py in range(py0, py1):
            for x in range(x0, x1):
                self.set(x, py, c)

    def disc(self, cx, cy, r, fn):
        for py in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, py - cy)
                if d <= r:
                    c = fn(x, py, d)
                    if c is not None:
                        self.set(x, py, c)

    def to(self, canvas, row0=0):
        canvas.pixels(lambda x, py: self.p[py - 2 * row0][x] if 0 <= py - 2 * row0 < self.h
                      else None, row0, row0 + self.h // 2)


def sky(img, top, horizon, ramp, rng, curve=1.6, jitter=0.045):
    """A gradient from top to horizon (cell rows), dithered so the bands do not line up."""
    for y in range(top, horizon):
        for x in range(WIDTH):
            v = ((y - top) / (horizon - top)) ** curve
            v = min(max(v + rng.uniform(-jitter, jitter), 0.0), 0.9999)
            step = ramp[int(v * len(ramp))]
            img.set(x, 2 * y, step)
            img.set(x, 2 * y + 1, step)


def piece_skyline(rng):
    rows = 64
    horizon = 41  # the quay: buildings stand on it, the water starts below
    c = Canvas(rows)
    img = Image(rows)
    sky(img, 0, horizon - 3, DUSK, rng, curve=1.25, jitter=0.035)
    sky(img, horizon - 3, horizon, DUSK[-2:], rng)

    # the moon, with a soft halo and a few grey seas
    mx, my, mr = 61, 17, 7.5
    img.disc(mx, my, mr + 4, lambda x, py, d: None if pure(img.get(x, py)) != BLACK else
             ((BLUE, BLACK, 2) if d < mr + 2 else (BLUE, BLACK, 1)))
    seas = [(58, 14, 1.8), (63, 19, 2.2), (60, 20, 1.2), (65, 14, 1.0)]

    def moon(x, py, d):
        for sx, sy, sr in seas:
            if math.hypot(x - sx, py - sy) < sr:
                return GREY
        if d > mr - 1.2 and x > mx:
            return GREY
        return WHITE

    img.disc(mx, my, mr, moon)

    # far towers in a haze of dark blue, near ones black against the sky
    far, near = [], []
    x = 0
    while x < WIDTH:
        w = rng.randrange(3, 8)
        far.append((x, w, rng.randrange(8, 22)))
        x += w
    x = -2
    while x < WIDTH:
        w = rng.randrange(5, 12)
        h = rng.randrange(12, 34) if rng.random() < 0.7 else rng.randrange(6, 12)
        near.append((x, w, h))
        x += w + rng.choice([0, 0, 1, 2])
    near[5] = (near[5][0], near[5][1], 44)  # the tall one with the spire
    for x0, w, h in far:
        img.rect(x0, 2 * horizon - h - 8, x0 + w, 2 * horizon, (BLUE, BLACK, 3))
    windows = []
    for i, (x0, w, h) in enumerate(near):
        top = 2 * horizon - h
        img.rect(x0, top, x0 + w, 2 * horizon, BLACK)
        for xx in range(x0, x0 + w):  # the edge that catches the last light
            img.set(xx, top, DGREY)
        img.set(x0, top, GREY)
        if i % 3 == 1:  # a stepped roof
            img.rect(x0 + 1, top - 3, x0 + w - 1, top, BLACK)
            img.rect(x0 + 1, top - 3, x0 + w - 1, top - 2, DGREY)
        if i % 4 == 2:  # an antenna with its warning light
            ax = x0 + w // 2
            img.rect(ax, top - 8, ax + 1, top, DGREY)
            windows.append((ax, (top - 9) // 2, SQUARE, LRED, 1))
        for wy in range(top // 2 + 2, horizon - 1, 2 if h > 20 else 1):
            for wx in range(x0 + 1, x0 + w - 1, 2):
                if rng.random() < 0.42:
                    colour = rng.choice([YELLOW, YELLOW, BROWN, BROWN, WHITE, LCYAN])
                    windows.append((wx, wy, rng.choice([LOWER, SQUARE, UPPER]), colour, 0))
    sx, sw, sh = near[5]
    spire_x = sx + sw // 2
    for k in range(18):  # the spire tapers to a point
        half = max(0, (18 - k) // 6)
        img.rect(spire_x - half, 2 * horizon - sh - k, spire_x + half + 1, 2 * horizon - sh - k + 1,
                 DGREY if k % 6 else GREY)
    windows.append((spire_x, (2 * horizon - sh - 19) // 2, SQUARE, LRED, 1))

    img.rect(0, 2 * horizon, WIDTH, img.h, BLACK)
    img.to(c)

    for x, y, ch, colour, blink in windows:
        if c.cells[y][x][2] == BLACK:
            c.put(x, y, ch, colour, BLACK, blink)

    # the quay wall and its lamps
    for x in range(WIDTH):
        c.put(x, horizon, UPPER, DGREY if x % 9 else GREY)
    # the water: ripples that carry the glow of the sky near the quay and the night further out
    for y in range(horizon + 1, rows - 4):
        depth = y - horizon
        x = rng.randrange(6)
        while x < WIDTH:
            run = rng.randrange(3, 10 + depth // 2)
            if depth < 5:
                kind = [(LIGHT, MAGENTA), (0xC4, LMAGENTA), (0xC4, MAGENTA), (0xC4, LRED)]
            elif depth < 12:
                kind = [(LIGHT, BLUE), (MEDIUM, BLUE), (0xC4, MAGENTA), (0xC4, BLUE)]
            else:
                kind = [(LIGHT, BLUE), (UPPER, BLUE), (0xC4, LBLUE), (0xC4, BLUE), (LOWER, BLUE)]
            ch, colour = rng.choice(kind)
            for xx in range(x, min(WIDTH, x + run)):
                c.put(xx, y, ch, colour)
            x += run + rng.randrange(2, 14 - min(depth // 2, 10))
    # the lit windows stretched into streaks on the water
    for x, y, ch, colour, blink in windows:
        if blink or colour not in (YELLOW, BROWN, WHITE):
            continue
        ry = 2 * horizon - y + 1
        for k in range(rng.randrange(1, 4)):
            yy = ry + k
            xx = x + rng.choice([-1, 0, 0, 1])
            if horizon < yy < rows - 4 and c.inside(xx, yy):
                c.put(xx, yy, 0xC4 if k < 2 else DOT, BROWN if colour == BROWN or k else YELLOW)
    # ripples catching the moon
    for k in range(14):
        yy = horizon + 2 + k
        half = 1 + k // 3
        for xx in range(mx - half - rng.randrange(2), mx + half + rng.randrange(2)):
            if rng.random() < 0.65 and c.inside(xx, yy):
                c.put(xx, yy, rng.choice([0xC4, 0xC4, 0xCD, DOT]), WHITE if k < 5 else GREY)
    # stars, only where the sky is dark
    for _ in range(70):
        x, y = rng.randrange(WIDTH), rng.randrange(0, 14)
        if c.cells[y][x][0] == 32 and c.cells[y][x][2] in (BLACK, BLUE):
            c.put(x, y, rng.choice([DOT, DOT, DOT, ord("."), ord("+"), ord("*")]),
                  rng.choice([DGREY, GREY, GREY, WHITE, LCYAN]), c.cells[y][x][2])

    c.text(2, rows - 3, "m i d n i g h t", WHITE)
    c.text(18, rows - 3, "s k y l i n e", LCYAN)
    c.text(2, rows - 2, "harbour district, quarter to twelve", DGREY)
    c.text(66, rows - 2, "lumen", LCYAN)
    c.text(71, rows - 2, "·", BLUE)
    c.text(72, rows - 2, "tvk!", WHITE)
    return c


# ---------------------------------------------------------------------------------------
# NEON.TVK: a neon sign on a brick wall at night. The wall is written first, row by row; the
# sign is then put on it by cursor positioning, and parts of it blink.

TUBE_FONT = {
    "T": ["══╦══", "  ║  ", "  ║  ", "  ║  ", "  ╨  "],
    "A": ["╔═══╗", "║   ║", "╠═══╣", "║   ║", "╨   ╨"],
    "V": ["╥   ╥", "║   ║", "║   ║", "╚╗ ╔╝", " ╚═╝ "],
    "O": ["╔═══╗", "║   ║", "║   ║", "║   ║", "╚═══╝"],
    "L": ["╥    ", "║    ", "║    ", "║    ", "╚═══╡"],
    "K": ["╥  ╔═", "║ ╔╝ ", "╠═╣  ", "║ ╚╗ ", "╨  ╚═"],
    "P": ["╔═══╗", "║   ║", "╠═══╝", "║    ", "╨    "],
    "R": ["╔═══╗", "║   ║", "╠══╦╝", "║  ╚╗", "╨   ╨"],
    "I": ["══╦══", "  ║  ", "  ║  ", "  ║  ", "══╩══"],
    "E": ["╔═══╡", "║    ", "╠══  ", "║    ", "╚═══╡"],
    "N": ["╔╗  ╥", "║╚╗ ║", "║ ╚╗║", "║  ╚╣", "╨   ╚"],
    " ": ["     "] * 5,
}


def tube_lines(word, fg, blink=0, gap=2):
    lines = []
    for r in range(5):
        line = []
        for i, letter in enumerate(word):
            if i:
                line += [None] * gap
            for ch in cp(TUBE_FONT[letter][r]):
                line.append(None if ch == 32 else (ch, fg, BLACK, blink))
        lines.append(line)
    return lines


def piece_neon(rng):
    rows = 24
    c = Canvas(rows)
    cx, cy = 40, 10.5
    # bricks: eight columns by one row, every other course shifted by four; the pink light
    # of the sign falls off across them
    for y in range(rows):
        for x in range(WIDTH):
            d = math.hypot((x - cx) / 1.6, (y - cy) * 1.1) / 24 + rng.uniform(-0.05, 0.05)
            joint = (x + (4 if y % 2 else 0)) % 8 == 0
            if d < 0.62:
                face, mortar = RED, DGREY
            elif d < 0.78:
                face, mortar = RED, BLACK
            else:
                face, mortar = BLACK, RED if d < 0.95 else DGREY
            c.put(x, y, 0xB3 if joint else ord("_"), mortar, face)
    # weathered bricks
    for _ in range(60):
        x, y = rng.randrange(WIDTH), rng.randrange(rows)
        if c.cells[y][x][0] == ord("_") and c.cells[y][x][2] == RED:
            c.put(x, y, LIGHT, BLACK, RED)

    top, left, right, bottom = 2, 16, 63, 18
    box = []
    for y in range(top, bottom + 1):
        line = []
        for x in range(left, right + 1):
            if y in (top, bottom):
                ch = 0xDA if (x, y) == (left, top) else 0xBF if (x, y) == (right, top) else \
                    0xC0 if (x, y) == (left, bottom) else 0xD9 if (x, y) == (right, bottom) else 0xC4
            elif x in (left, right):
                ch = 0xB3
            else:
                ch = 32
            line.append((ch, LMAGENTA, BLACK, 0) if ch != 32 else (32, GREY, BLACK, 0))
        box.append(line)
    c.overlays.append((top, left, box))
    # the dark glass of the sign with a faint glow at its rim
    glow = []
    for y in range(top + 1, bottom):
        glow.append([(LIGHT, MAGENTA, BLACK, 0)] + [None] * (right - left - 3)
                    + [(LIGHT, MAGENTA, BLACK, 0)])
    c.overlays.append((top + 1, left + 1, glow))

    def with_glow(lines, colour, blink=0):
        """The tube lines with a faint halo in the cells beside them, going out with them."""
        out = [[None] * (len(lines[0]) + 2) for _ in range(len(lines) + 2)]
        for y, line in enumerate(lines):
            for x, cell in enumerate(line):
                if cell is None:
                    continue
                out[y + 1][x + 1] = cell
                for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                    if out[y + 1 + dy][x + 1 + dx] is None:
                        out[y + 1 + dy][x + 1 + dx] = (LIGHT, colour, BLACK, blink)
        return out

    word = "TAVOLK"
    width = len(word) * 5 + (len(word) - 1) * 2
    x0 = (WIDTH - width) // 2
    c.overlays.append((top + 1, x0 - 1, with_glow(tube_lines(word, LCYAN), BLUE)))
    text = "·  a r t  ·  c o d e  ·  m u s i c  ·"
    c.overlays.append((top + 8, (WIDTH - len(text)) // 2, [[(ch, CYAN, BLACK, 0) for ch in cp(text)]]))
    open_x = (WIDTH - (4 * 5 + 3 * 2)) // 2
    c.overlays.append((top + 10, open_x - 1, with_glow(tube_lines("OPEN", LRED, blink=1), RED, blink=1)))

    # a chain of bulbs along the rim: every other one blinks, so the row seems to run
    chain = []
    for i in range((right - left) // 2 + 1):
        if i:
            chain.append(None)
        chain.append((SQUARE, YELLOW if i % 2 else BROWN, BLACK, i % 2))
    c.overlays.append((top - 1, left, [chain]))
    c.overlays.append((bottom + 1, left, [chain]))

    # the sign hangs on two chains
    for x in (left + 6, right - 6):
        c.overlays.append((0, x, [[(0xB3, DGREY, c.cells[0][x][2], 0)]]))

    c.overlays.append((rows - 3, 3, [[(ch, DGREY, BLACK, 0) for ch in cp(" back alley, half past two ")]]))
    tag = [(ch, LMAGENTA, BLACK, 0) for ch in cp("rift")] + [(DOT, MAGENTA, BLACK, 0)] + \
        [(ch, WHITE, BLACK, 0) for ch in cp("tvk!")]
    c.overlays.append((rows - 2, 68, [tag]))
    return c


# ---------------------------------------------------------------------------------------
# OWL.TVK: a barn owl on a branch in front of a low autumn moon.


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def piece_owl(rng):
    rows = 42
    c = Canvas(rows)
    img = Image(rows)
    sky(img, 0, rows, [BLACK, BLACK, (BLUE, BLACK, 1), (BLUE, BLACK, 1), (BLUE, BLACK, 2),
                       (BLUE, BLACK, 2), (BLUE, BLACK, 3)], rng, curve=1.0, jitter=0.05)

    # the moon, large and warm, with darker seas
    mx, my, mr = 40, 30, 27
    seas = [(30, 18, 5), (50, 22, 6), (44, 44, 4), (24, 36, 3)]

    def moon(x, py, d):
        for sx, sy, sr in seas:
            if math.hypot(x - sx, py - sy) < sr:
                return (WHITE, GREY, 1)
        if d > mr - 2:
            return (WHITE, GREY, 2)
        return WHITE if d < mr - 12 else (WHITE, GREY, 3)

    img.disc(mx, my, mr + 3, lambda x, py, d: (GREY, BLUE, 1) if d > mr else None)
    img.disc(mx, my, mr, moon)

    # the owl, all made of ellipses
    def owl(x, py):
        head = in_ellipse(x, py, 40, 27, 17, 14)
        body = in_ellipse(x, py, 40, 52, 15, 22)
        tuft = (py < 17 and py > 10 and ((22 <= x <= 30 and py >= 10 + (30 - x) // 1.5)
                                           or (50 <= x <= 58 and py >= 10 + (x - 50) // 1.5)))
        if not (head or body or tuft):
            return None
        # the heart-shaped face: two discs meeting above the beak
        for ex in (33, 47):
            d = math.hypot(x - ex, py - 27)
            if d < 4.6:
                if math.hypot(x - ex + 1, py - 26) < 1.3:
                    return WHITE  # the glint
                if d < 2.4:
                    return BLACK
                return YELLOW if d < 3.6 else BROWN
            if d < 8.5 and head:
                return WHITE if d < 7.3 else (GREY if d < 8 else BROWN)
        if head and 37 <= x <= 43 and 31 <= py <= 37 and abs(x - 40) <= (37 - py) // 1.5 + 1:
            return YELLOW if x <= 40 else BROWN  # the beak
        if body and py > 36:
            # the breast: pale, with dark flecks in rows; the wings darker at the sides
            wing = abs(x - 40) > 9 + (py - 36) // 6
            if wing:
                stripe = (py + (x % 3)) % 4 == 0
                return DGREY if stripe else (BROWN, BLACK, 3)
            fleck = (py % 4 == 0 and (x + py // 4) % 3 == 0)
            return BROWN if fleck else (YELLOW, BROWN, 1) if abs(x - 40) > 5 else (WHITE, BROWN, 1)
        # the crown: feathers in rows of little arcs
        if (py + (x // 2) % 2) % 3 == 0:
            return (BROWN, BLACK, 3)
        return (YELLOW, BROWN, 1) if (x + py) % 5 else BROWN

    shape = {}
    for py in range(img.h):
        for x in range(WIDTH):
            o = owl(x, py)
            if o is not None:
                shape[(x, py)] = o
    for (x, py), o in shape.items():
        edge = any((x + dx, py + dy) not in shape for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)))
        img.set(x, py, BLACK if edge else o)

    # the branch, knotted, with a twig and a few leaves, and the talons round it
    for x in range(WIDTH):
        yb = 72 + int(round(math.sin(x / 9.0) * 1.5 + (x - 40) / 30))
        for k in range(4):
            img.set(x, yb + k, BROWN if k == 0 else (BROWN, BLACK, 3) if k < 3 else DGREY)
    for k in range(10):
        img.set(62 + k, 71 - k // 2, BROWN)
        img.set(63 + k, 71 - k // 2, (BROWN, BLACK, 3))
    for lx, ly in ((70, 64), (73, 66), (12, 70), (8, 68)):
        img.disc(lx, ly, 2.2, lambda x, py, d: GREEN if d < 1.6 else LGREEN)
    for tx in (34, 37, 43, 46):
        img.rect(tx, 72, tx + 2, 74, YELLOW)
        img.set(tx + 1, 74, DGREY)
    img.to(c)

    c.text(2, rows - 3, "the night watcher", WHITE)
    c.text(2, rows - 2, "tyto alba, first frost", DGREY)
    c.text(64, rows - 2, "kestrel", YELLOW)
    c.text(71, rows - 2, "·", BROWN)
    c.text(72, rows - 2, "tvk!", WHITE)
    return c


# ---------------------------------------------------------------------------------------
# PEAKS.TVK: the sun going down behind three ranges of mountains, pines in front.

SUNSET = [BLUE, (MAGENTA, BLUE, 1), (MAGENTA, BLUE, 2), (MAGENTA, BLUE, 3), MAGENTA,
          (LRED, MAGENTA, 1), (LRED, MAGENTA, 2), (LRED, MAGENTA, 3), RED, (YELLOW, RED, 1),
          (YELLOW, RED, 2), (YELLOW, BROWN, 2), (YELLOW, BROWN, 3)]


def ridge(rng, base, peaks, tallest, slope):
    """A mountain range: peaks of random height and place, flanks falling at about slope."""
    tops = [(rng.uniform(-10, WIDTH + 10), rng.uniform(0.4, 1.0) * tallest,
             slope * rng.uniform(0.7, 1.3)) for _ in range(peaks)]
    bumps = [(rng.uniform(0, 6.3), rng.uniform(2, 5)) for _ in range(3)]

    def height(x):
        h = max(t - abs(x - px) * s for px, t, s in tops)
        h += sum(math.sin(x / f + p) for p, f in bumps) * 0.6
        return base - max(h, 0)

    return height


def pine(img, x, foot, h):
    """A pine: a narrow cone whose edge is notched into tiers of branches."""
    for k in range(h):
        half = int(k * 0.32) - (1 if k % 4 == 0 and k > 3 else 0)
        for dx in range(-half, half + 1):
            img.set(x + dx, foot - h + k, BLACK)
    img.rect(x, foot, x + 1, foot + 2, BLACK)


def piece_peaks(rng):
    rows = 40
    c = Canvas(rows)
    img = Image(rows)
    sky(img, 0, 32, SUNSET, rng, curve=1.1, jitter=0.035)

    # the sun, cut by bands of haze across its lower half
    sx, sy, sr = 40, 46, 14

    def sun(x, py, d):
        if py > sy - 8 and (py - sy + 8) % 5 < 1 + (py - sy + 8) // 8:
            return None
        return YELLOW if d < sr - 3 else (YELLOW, RED, 3)

    img.disc(sx, sy, sr + 3, lambda x, py, d: (YELLOW, RED, 1) if d > sr + 1 else None)
    img.disc(sx, sy, sr, sun)

    ranges = [  # base, peaks, tallest, slope, rim, body
        (58, 7, 22, 1.1, (LMAGENTA, MAGENTA, 2), (MAGENTA, BLACK, 2)),
        (64, 9, 14, 1.3, (LRED, MAGENTA, 1), (BLUE, BLACK, 3)),
        (70, 5, 6, 0.5, DGREY, BLACK),
    ]
    heights = []
    for base, peaks, tallest, slope, rim, body in ranges:
        h = ridge(rng, base, peaks, tallest, slope)
        heights.append(h)
        for x in range(WIDTH):
            top = int(h(x))
            for py in range(top, img.h):
                snow = base == 58 and py < top + 3 and top < 42
                img.set(x, py, (WHITE if x < 40 else GREY) if snow else rim if py == top else body)

    # pines on the near hills, thinning out towards the sun
    x = rng.randrange(3)
    while x < WIDTH:
        if abs(x - 40) > 12 or rng.random() < 0.25:
            pine(img, x, int(heights[2](x)) + 3, rng.randrange(9, 22))
        x += rng.randrange(3, 7)
    img.rect(0, img.h - 6, WIDTH, img.h, BLACK)
    img.to(c)

    # birds on the way home
    for bx, by in ((18, 7), (21, 6), (24, 8), (61, 4)):
        c.put(bx, by, ord("v"), BLACK, c.cells[by][bx][2])
    c.text(2, rows - 3, "nine peaks at sundown", WHITE)
    c.text(2, rows - 2, "the long road home, first of three", DGREY)
    c.text(67, rows - 2, "okra", LRED)
    c.text(71, rows - 2, "·", RED)
    c.text(72, rows - 2, "tvk!", WHITE)
    return c


# ---------------------------------------------------------------------------------------
# Text pieces: the pack's info file and the member list, framed in box drawing.


def frame(c, x0, y0, x1, y1, colour=BLUE, corner=LBLUE):
    c.frames.append((x0, y0, x1, y1))
    for x in range(x0 + 1, x1):
        c.put(x, y0, 0xCD, colour)
        c.put(x, y1, 0xCD, colour)
    for y in range(y0 + 1, y1):
        c.put(x0, y, 0xBA, colour)
        c.put(x1, y, 0xBA, colour)
    for x, y, ch in ((x0, y0, 0xC9), (x1, y0, 0xBB), (x0, y1, 0xC8), (x1, y1, 0xBC)):
        c.put(x, y, ch, corner)


def section(c, y, title, x0=4, x1=75, colour=LCYAN, rule=BLUE):
    """A rule across the frame with the section's name set in brackets."""
    for x in range(x0, x1 + 1):
        c.put(x, y, 0xC4, rule)
    label = "[ " + title + " ]"
    lx = x0 + 3
    c.put(lx - 1, y, 0xC4, LBLUE)
    c.text(lx, y, "[", LBLUE)
    c.text(lx + 2, y, title, colour)
    c.text(lx + len(label) - 1, y, "]", LBLUE)
    c.put(lx - 2, y, SQUARE, LBLUE)


def gradient_bar(c, y, x0, x1, ramp):
    n = x1 - x0
    for i in range(n):
        step = ramp[min(len(ramp) - 1, i * len(ramp) // n)]
        c.cells[y][x0 + i] = halves(step, step)


def piece_info(rng):
    rows = 58
    c = Canvas(rows)
    draw_logo(c, "TAVOLK", 2, 1, ramp=FIRE, shadow=DGREY,
              edges=(WHITE, YELLOW, RED, MAGENTA), floor=RED)
    c.centre(13, "a r t   p a c k   n u m b e r   o n e   ·   f i r s t   l i g h t", YELLOW)
    frame(c, 1, 15, 78, rows - 3, RED, LRED)
    y = 17
    section(c, y, "release", colour=YELLOW, rule=RED)
    facts = [
        ("pack", "tvk-1293  ·  first light"),
        ("released", "christmas eve, nineteen ninety-three"),
        ("files", "%s pictures, the member list and this file" % NUMBERS[len(PACK) - 2]),
        ("format", "ansi, eighty columns, code page 437"),
        ("view with", "tvkview  ·  scroll the tall ones with the arrows"),
    ]
    for i, (k, v) in enumerate(facts):
        c.text(6, y + 2 + i, k.rjust(10), LRED)
        c.text(18, y + 2 + i, v, WHITE if i == 0 else GREY)
    y += 8
    section(c, y, "contents", colour=YELLOW, rule=RED)
    for i, (name, draw, title, artist, _) in enumerate(PACK):
        c.text(6, y + 2 + i, name, WHITE)
        c.text(20, y + 2 + i, title, GREY)
        c.text(56, y + 2 + i, artist.lower(), YELLOW)
        rows_of = rows if draw is piece_info else PIECE_ROWS.get(name)
        if rows_of:
            c.text(67, y + 2 + i, ("%d rows" % rows_of).rjust(8), DGREY)
    y += 3 + len(PACK)
    section(c, y, "the word", colour=YELLOW, rule=RED)
    words = textwrap.wrap(
        "a year of late nights, borrowed modems and long-distance bills, and here it is: "
        "our first pack. five artists drew it, one wrote this, everyone else kept the "
        "coffee coming. the tall pictures want a viewer that scrolls; the neon one wants "
        "you to sit in the dark for a minute.", 70)
    for i, line in enumerate(words):
        c.text(6, y + 2 + i, line, GREY)
    y += 3 + len(words)
    section(c, y, "greetings", colour=YELLOW, rule=RED)
    greets = ["halcyon dyes", "paper moth", "nullgarden", "cobalt union", "the drift",
              "seven lamps", "static garden", "everyone on the lantern"]
    x = 6
    line_y = y + 2
    for i, g in enumerate(greets):
        if x + len(g) > 74:
            x, line_y = 6, line_y + 1
        c.text(x, line_y, g, LRED if i % 2 else YELLOW)
        x += len(g)
        if i < len(greets) - 1:
            c.text(x, line_y, " · ", RED)
            x += 3
    y = line_y + 2
    section(c, y, "reach us", colour=YELLOW, rule=RED)
    c.text(6, y + 2, "world hq", LRED)
    c.text(18, y + 2, "the iron lantern  ·  +1 555 0143  ·  24h, 14.4k", GREY)
    c.text(6, y + 3, "node two", LRED)
    c.text(18, y + 3, "glasshouse        ·  +1 555 0178  ·  after 22:00", GREY)
    c.text(6, y + 4, "join", LRED)
    c.text(18, y + 4, "run tvkapp, pick your role, answer true", GREY)
    gradient_bar(c, rows - 2, 2, 78, [MAGENTA, (RED, MAGENTA, 2), RED, (YELLOW, RED, 1),
                                      (YELLOW, RED, 2), YELLOW, (YELLOW, RED, 2),
                                      (YELLOW, RED, 1), RED, (RED, MAGENTA, 2), MAGENTA])
    c.text(58, rows - 1, "nfo by quasar", DGREY)
    c.text(71, rows - 1, "·", RED)
    c.text(72, rows - 1, "tvk!", WHITE)
    return c


NUMBERS = ["none", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
           "ten", "eleven", "twelve"]

MEMBERS = [  # handle, role, what they do, since
    ("vexel", "artist", "founder, logos, the odd font", "1992"),
    ("lumen", "artist", "cities and skies at night", "1992"),
    ("okra", "artist", "landscapes and sunsets", "1993"),
    ("kestrel", "artist", "creatures, feathers and fur", "1993"),
    ("rift", "artist", "signs, type, neon", "1993"),
    ("vorlac", "artist", "layouts, the program screens", "1992"),
    ("halftone", "musician", "trackers, four channels", "1992"),
    ("subsonic", "musician", "bass, and more bass", "1993"),
    ("quasar", "writer", "nfos, the word, this list", "1992"),
    ("crysoph", "coder", "tvkview, tvkapp", "1992"),
    ("nyxe", "coder", "the fader, the essay editor", "1993"),
    ("wirewalker", "courier", "east coast boards", "1993"),
    ("postie", "courier", "overseas, by night", "1993"),
    ("the iron lantern", "distribution site", "world headquarters", "1992"),
    ("glasshouse", "distribution site", "node two", "1993"),
]

ROLE_COLOURS = {"artist": LCYAN, "musician": LMAGENTA, "writer": YELLOW, "coder": LGREEN,
                "courier": LRED, "distribution site": WHITE}


def piece_members(rng):
    rows = 31
    c = Canvas(rows)
    # the heading: a shaded slab with the words cut into it
    for y in (1, 2, 3):
        gradient_bar(c, y, 0, WIDTH, [BLACK, (BLUE, BLACK, 1), (BLUE, BLACK, 2),
                                      (BLUE, BLACK, 3), BLUE, (LBLUE, BLUE, 1), BLUE,
                                      (BLUE, BLACK, 3), (BLUE, BLACK, 2), (BLUE, BLACK, 1),
                                      BLACK])
    heading = "t a v o l k   m e m b e r s"
    hx = (WIDTH - len(heading)) // 2
    for i, ch in enumerate(cp(heading)):
        if ch != 32:
            c.put(hx + i, 2, ch, WHITE, c.cells[2][hx + i][2])
    c.centre(5, "winter nineteen ninety-three", LBLUE)

    cols = (1, 20, 40, 70, 78)
    top = 7
    for x in range(cols[0], cols[-1] + 1):
        for y in (top, top + 2, top + 3 + len(MEMBERS)):
            c.put(x, y, 0xC4, BLUE)
    for i, x in enumerate(cols):
        for y in range(top, top + 4 + len(MEMBERS)):
            c.put(x, y, 0xB3, BLUE)
        edge = i == 0 or i == len(cols) - 1
        c.put(x, top, 0xDA if i == 0 else 0xBF if edge else 0xC2, BLUE)
        c.put(x, top + 2, 0xC3 if i == 0 else 0xB4 if edge else 0xC5, BLUE)
        c.put(x, top + 3 + len(MEMBERS), 0xC0 if i == 0 else 0xD9 if edge else 0xC1, BLUE)
    for x, title in zip(cols, ("handle", "role", "does", "since")):
        c.text(x + 2, top + 1, title, LCYAN)
    for i, (handle, role, does, since) in enumerate(MEMBERS):
        y = top + 3 + i
        c.text(cols[0] + 2, y, handle, WHITE if role != "distribution site" else YELLOW)
        c.text(cols[1] + 2, y, role, ROLE_COLOURS[role])
        c.text(cols[2] + 2, y, does, GREY)
        c.text(cols[3] + 2, y, since, DGREY)
        c.put(cols[1] - 1, y, SQUARE, ROLE_COLOURS[role])

    y = top + 5 + len(MEMBERS)
    c.centre(y, "six ways in: artist · musician · writer · coder · courier · site", GREY)
    c.centre(y + 1, "run tvkapp, pick your role and answer what it asks", DGREY)
    c.centre(y + 3, "list kept by quasar · tvk!", LBLUE)
    return c


# ---------------------------------------------------------------------------------------
# ORBIT.TVK: a ringed planet over the curve of its moon, deep in a starfield.


def piece_orbit(rng):
    rows = 36
    c = Canvas(rows)
    img = Image(rows)
    # a faint nebula drifting across the dark, along a diagonal
    for py in range(img.h):
        for x in range(WIDTH):
            across = (x * 0.5 - py + 10) / 14.0
            v = math.exp(-across * across) * 1.4
            v += math.sin(x / 7.0 + py / 5.0) * 0.25 + math.sin(x / 3.1 - py / 4.3) * 0.2
            if v > 1.25:
                img.set(x, py, (MAGENTA, BLACK, 2))
            elif v > 0.8:
                img.set(x, py, (MAGENTA, BLACK, 1))
            elif v > 0.55:
                img.set(x, py, (BLUE, BLACK, 1))

    # the planet, lit from the upper left, its bands tilted with the rings
    px, py0, pr = 46, 30, 17
    tilt = 0.3
    light = (-0.55, -0.65)

    def planet(x, y, d):
        nx, ny = (x - px) / pr, (y - py0) / pr
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        lum = (nx * light[0] + ny * light[1]) * 0.8 + nz * 0.5
        band = int((ny - nx * 0.12) * 8 + 8) % 3
        if lum > 0.8:
            return WHITE if band == 0 else YELLOW
        if lum > 0.55:
            return YELLOW if band else (YELLOW, BROWN, 2)
        if lum > 0.3:
            return (YELLOW, BROWN, 1) if band == 1 else BROWN
        if lum > 0.08:
            return (BROWN, BLACK, 3) if band else (RED, BLACK, 3)
        if lum > -0.12:
            return (BROWN, BLACK, 1)
        return BLACK

    bands = ((23.0, 25.5, GREY), (25.5, 27.0, (WHITE, GREY, 1)), (27.0, 28.0, BLACK),
             (28.0, 30.5, (GREY, BLACK, 2)), (30.5, 31.5, DGREY))

    def ring(x, y):
        dx, dy = x - px, (y - py0) / tilt
        r = math.hypot(dx, dy)
        for inner, outer, colour in bands:
            if inner <= r < outer:
                # the far side of the ring goes behind the planet, the near side in front
                if dy < 0 and math.hypot(x - px, y - py0) < pr:
                    return None
                return colour if colour != BLACK else None
        return None

    img.disc(px, py0, pr, planet)
    for y in range(img.h):
        for x in range(WIDTH):
            colour = ring(x, y)
            if colour is not None:
                img.set(x, y, colour)

    # the moon's horizon along the bottom, grey and cratered
    for x in range(WIDTH):
        top = int(img.h - 12 + ((x - 40) / 40.0) ** 2 * 8)
        for y in range(top, img.h):
            lit = y - top < 2
            img.set(x, y, WHITE if lit and x < 30 else GREY if lit else (GREY, BLACK, 2)
                    if y - top < 5 else (DGREY, BLACK, 3))
    for cx, cy, cr in ((12, 67, 3.0), (31, 69, 2.0), (55, 68, 2.5), (70, 64, 1.5)):
        for y in range(int(cy - cr), int(cy + cr) + 1):
            for x in range(int(cx - 2 * cr), int(cx + 2 * cr) + 1):
                e = math.hypot((x - cx) / 2.0, y - cy)
                if e < cr:
                    img.set(x, y, WHITE if e > cr - 1 and y > cy else DGREY if e > cr - 1.2
                            else BLACK)
    img.to(c)

    for _ in range(110):
        x, y = rng.randrange(WIDTH), rng.randrange(rows - 6)
        if c.cells[y][x][0] in (32, LIGHT) and c.cells[y][x][1] != YELLOW:
            bg = c.cells[y][x][2]
            c.put(x, y, rng.choice([DOT, DOT, DOT, ord("."), ord("+"), ord("*"), BULLET]),
                  rng.choice([DGREY, GREY, GREY, WHITE, LCYAN, YELLOW]), bg)
    for x, y in ((9, 5), (70, 8)):  # two bright ones with a cross of light
        c.put(x, y, ord("*"), WHITE)
        c.put(x - 1, y, 0xC4, GREY)
        c.put(x + 1, y, 0xC4, GREY)
    c.text(2, 1, "o r b i t", WHITE)
    c.text(2, 2, "the long way round", DGREY)
    c.text(64, rows - 1, "vexel", LCYAN)
    c.text(70, rows - 1, " · ", BLUE)
    c.text(73, rows - 1, "tvk!", WHITE)
    return c


# ---------------------------------------------------------------------------------------
# LANTERN.TVK: the advert of the group's home board, an iron lantern burning beside it.


def piece_lantern(rng):
    rows = 30
    c = Canvas(rows)
    img = Image(rows)
    lx, top = 17, 10  # the lantern's axis and the top of its cap, in pixels

    # the warm light around it, fading into the dark
    for y in range(rows):
        for x in range(40):
            d = math.hypot(x - lx, 2 * y + 1 - 32) + rng.uniform(-1.8, 1.8)
            step = (BROWN, BLACK, 2) if d < 10 else (BROWN, BLACK, 1) if d < 15 else \
                (RED, BLACK, 1) if d < 18 else None
            if step is not None:
                img.set(x, 2 * y, step)
                img.set(x, 2 * y + 1, step)

    # the wall bracket and its hook
    img.rect(0, 4, lx + 1, 6, DGREY)
    img.rect(0, 4, lx + 1, 5, GREY)
    for k in range(6):
        img.set(3 + k, 6 + k, DGREY)  # the brace under the arm
    img.rect(lx, 6, lx + 1, top, DGREY)

    def lantern(x, py):
        dx = abs(x - lx)
        if top <= py < top + 6:  # the cap: a roof widening downwards
            w = 2 + (py - top) * 5 // 4
            if dx <= w:
                return GREY if x < lx - w + 2 or py == top else DGREY
        if top + 6 <= py < top + 8:  # the rim under the cap
            if dx <= 9:
                return GREY if py == top + 6 else BLACK
        if top + 8 <= py < top + 32:  # the glass between four iron bars
            if dx <= 7:
                if dx >= 7 or dx == 0 and py < top + 12:
                    return DGREY
                fy = py - (top + 21)
                flame = (dx / 2.6) ** 2 + (fy / 7.0 if fy < 0 else fy / 3.0) ** 2
                if flame < 0.4:
                    return WHITE
                if flame < 1.0:
                    return YELLOW
                if flame < 2.5:
                    return (YELLOW, BROWN, 3)
                return (YELLOW, BROWN, 2) if flame < 5 else (YELLOW, BROWN, 1)
        if top + 32 <= py < top + 36:  # the base
            w = 9 - (py - top - 32) * 2
            if dx <= w:
                return GREY if py == top + 32 else DGREY
        return None

    for py in range(img.h):
        for x in range(40):
            colour = lantern(x, py)
            if colour is not None:
                img.set(x, py, colour)
    img.to(c)

    # the board's name in tubes, and the facts
    for i, word in enumerate(("IRON", "LANTERN")):
        lines = tube_lines(word, YELLOW if i else WHITE, gap=1)
        for r, line in enumerate(lines):
            for k, cell in enumerate(line):
                if cell is not None:
                    c.put(38 + k, 2 + i * 6 + r, *cell)
    facts = [
        ("world hq of", "tavolk", YELLOW),
        ("sysop", "crysoph", WHITE),
        ("nodes", "+1 555 555 0143 · 0144", GREY),
        ("speed", "14.4k v.32bis, 24 hours", GREY),
        ("files", "ansi packs, mods, the tools", GREY),
        ("new users", "welcome; real names, please", GREY),
    ]
    for i, (k, v, colour) in enumerate(facts):
        c.text(36, 15 + i * 2, k.rjust(11), BROWN)
        c.text(49, 15 + i * 2, v, colour)
    for x in range(36, 78):
        c.put(x, 13, 0xC4, BROWN if 40 < x < 74 else RED)
    c.text(62, rows - 2, "rift", LRED)
    c.text(66, rows - 2, " & ", DGREY)
    c.text(69, rows - 2, "okra", LRED)
    c.text(73, rows - 2, " tvk!", WHITE)
    return c


# ---------------------------------------------------------------------------------------

PACK = [
    # file, drawing, title, artist, date
    ("TAVOLK.TVK", piece_logo, "Tavolk", "Vexel", "19931201"),
    ("SKYLINE.TVK", piece_skyline, "Midnight Skyline", "Lumen", "19931204"),
    ("NEON.TVK", piece_neon, "Open All Night", "Rift", "19931208"),
    ("ORBIT.TVK", piece_orbit, "Orbit", "Vexel", "19931213"),
    ("OWL.TVK", piece_owl, "The Night Watcher", "Kestrel", "19931211"),
    ("PEAKS.TVK", piece_peaks, "Nine Peaks at Sundown", "Okra", "19931215"),
    ("LANTERN.TVK", piece_lantern, "The Iron Lantern", "Rift & Okra", "19931218"),
    ("MEMBERS.TVK", piece_members, "Tavolk Member List", "Quasar", "19931222"),
    ("INFO.TVK", piece_info, "First Light: Pack Info", "Quasar", "19931224"),
]
PIECE_ROWS = {}


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(directory, exist_ok=True)
    for name, draw, title, artist, date in PACK:
        # each picture draws from its own seeded generator, so one can change alone
        canvas = draw(random.Random(name))
        PIECE_ROWS[name] = canvas.rows
        write_piece(directory, name, canvas, title, artist, date)
        print("%-12s %4d rows  %-35s %s" % (name, canvas.rows, title, artist))


if __name__ == "__main__":
    main()
