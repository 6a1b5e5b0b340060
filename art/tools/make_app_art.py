#!/usr/bin/env python3
"""Draws the artwork of tvkapp and writes it as constant cell data.

    make_app_art.py            writes application/artwork.h
    make_app_art.py --preview  shows the pictures in a 16-colour terminal

Pictures are drawn on a pixel grid of half cells (one column wide, half a row high, so a
pixel is square on a VGA text screen) and turned into cells with the half blocks, or drawn
straight into cells for shading and text.
"""
import math
import os
import shutil
import subprocess
import sys

# Colours as attribute nibbles.
BLACK, RED, GREY, DGREY, LRED, WHITE = 0x0, 0x4, 0x7, 0x8, 0xC, 0xF

CP437 = {'█': 0xDB, '▄': 0xDC, '▌': 0xDD, '▐': 0xDE, '▀': 0xDF, '░': 0xB0, '▒': 0xB1,
         '▓': 0xB2, '■': 0xFE, '·': 0xFA, '∙': 0xF9, '─': 0xC4, '━': 0xC4, '│': 0xB3,
         '°': 0xF8, '²': 0xFD, '»': 0xAF, '═': 0xCD}


def code_of(ch):
    if 0x20 <= ord(ch) <= 0x7E:
        return ord(ch)
    return CP437[ch]


class Canvas:
    """Cells of a rectangle: (character code, attribute)."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.cells = [[(0x20, 0x07) for _ in range(width)] for _ in range(height)]

    def put(self, x, y, ch, attr):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.cells[y][x] = (code_of(ch) if isinstance(ch, str) else ch, attr)

    def get(self, x, y):
        return self.cells[y][x]

    def empty(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h and self.cells[y][x][0] == 0x20

    def text(self, x, y, s, attr):
        for i, ch in enumerate(s):
            a = attr(i, ch) if callable(attr) else attr
            if ch != ' ' or not callable(attr):
                self.put(x + i, y, ch, a)

    def pixels(self, px):
        """Half-block rendering of px: {(x, py): colour}; py counts half rows."""
        rows = {}
        for (x, py), c in px.items():
            rows.setdefault((x, py // 2), [None, None])[py % 2] = c
        for (x, y), (top, bottom) in rows.items():
            self.put(x, y, *half_cell(top, bottom))


def half_cell(top, bottom):
    if top is not None and bottom is not None:
        if top == bottom:
            return '█', top
        if bottom < 8:
            return '▀', (bottom << 4) | top
        if top < 8:
            return '▄', (top << 4) | bottom
        return '█', top
    if top is not None:
        return '▀', top
    return '▄', bottom


# ---------------------------------------------------------------------------------------
# A chunky block font, 11 pixels wide and 16 high, with a slice through every letter.

FONT = {
    'T': [
        "###########",
        "###########",
        "###########",
        "###########",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
        "    ###    ",
    ],
    'A': [
        "   #####   ",
        "  #######  ",
        " ###   ### ",
        " ###   ### ",
        "###     ###",
        "###     ###",
        "###     ###",
        "###########",
        "###########",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
    ],
    'V': [
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        " ###   ### ",
        " ###   ### ",
        "  ### ###  ",
        "  ### ###  ",
        "  ### ###  ",
        "   #####   ",
        "   #####   ",
        "    ###    ",
    ],
    'O': [
        "  #######  ",
        " ######### ",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        " ######### ",
        "  #######  ",
    ],
    'L': [
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###        ",
        "###########",
        "###########",
        "###########",
    ],
    'K': [
        "###     ###",
        "###    ### ",
        "###   ###  ",
        "###  ###   ",
        "### ###    ",
        "######     ",
        "######     ",
        "#######    ",
        "###  ###   ",
        "###   ###  ",
        "###    ### ",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
        "###     ###",
    ],
}

SLICES = (5, 11)  # pixel rows cut out of every letter: the chrome look


def word_pixels(word, x0, py0, gap, colour_of_row):
    px = {}
    x = x0
    for letter in word:
        glyph = FONT[letter]
        for r, line in enumerate(glyph):
            if r in SLICES:
                continue
            for c, ch in enumerate(line):
                if ch == '#':
                    px[(x + c, py0 + r)] = colour_of_row(r)
        x += len(glyph[0]) + gap
    return px


def shade_cells(canvas, y_from, y_to, levels):
    """Full blocks of rows y_from..y_to become the shading of their row: levels maps a row
    offset to (character, attribute)."""
    for y in range(y_from, y_to + 1):
        ch, attr = levels.get(y - y_from, (None, None))
        if ch is None:
            continue
        for x in range(canvas.w):
            code, a = canvas.get(x, y)
            if code == 0xDB:
                canvas.put(x, y, ch, attr)


def drop_shadow(canvas, y_from, y_to, ch, attr):
    """A shadow one cell right and one row down of everything drawn in those rows."""
    drawn = [(x, y) for y in range(y_from, y_to + 1) for x in range(canvas.w)
             if not canvas.empty(x, y)]
    drawn_set = set(drawn)
    for x, y in drawn:
        if (x + 1, y + 1) not in drawn_set and canvas.empty(x + 1, y + 1):
            canvas.put(x + 1, y + 1, ch, attr)


# ---------------------------------------------------------------------------------------
# The menu logo: rows 0-18, and four cells on row 19 (columns 66-69).

def menu_logo():
    cv = Canvas(80, 19)

    # The name, eight rows high, in three bands split by the slices: light red, red, grey.
    def colour(r):
        return GREY if r == 0 else LRED if r < 5 else RED if r < 11 else DGREY
    word = "TAVOLK"
    width = len(word) * 11 + (len(word) - 1) * 2
    x0 = (80 - width) // 2
    letters = word_pixels(word, x0, 4, 2, colour)
    cv.pixels(letters)
    drop_shadow(cv, 2, 9, '░', 0x08)

    # The reflection: the letters mirrored under the horizon, every other line, rippling.
    horizon = 11
    for x in range(1, 79):
        d = abs(x - 39.5) / 39
        cv.put(x, horizon, '─', LRED if d < 0.25 else RED if d < 0.6 else DGREY)
    px = {}
    top_py = 4
    bottom_py = top_py + 15
    for k in range(0, 8):  # reflected half rows, two per text row: keep the upper one
        src = bottom_py - 2 * k
        shift = round(1.4 * math.sin(k * 1.9))
        for x in range(80):
            if (x, src) in letters or (x, src - 1) in letters:
                px[(x + shift, 2 * (horizon + 1) + 2 * k)] = RED if k < 2 else DGREY
    for (x, py), c in px.items():
        if 0 <= x < 80 and py // 2 < 16:
            cv.put(x, py // 2, '▀', c)

    # Tag line and the closing rule.
    tags = ["ansi", "music", "literature", "code", "couriers", "sites"]
    line = "  ·  ".join(tags)
    lx = (80 - len(line)) // 2
    cv.text(lx, 17, line, lambda i, ch: 0x04 if ch == '·' else 0x08)
    for x in range(0, 80):
        d = abs(x - 39.5) / 40
        if d > 0.97:
            continue
        cv.put(x, 18, '▀' if d < 0.5 else '·', DGREY if d > 0.3 else RED)
        # the same rule, thinner, above the name
        if d < 0.8:
            cv.put(x, 0, '▄' if d < 0.25 else '·', RED if d < 0.12 else DGREY)
    # the artist's mark
    row19 = [(code_of(c), a) for c, a in zip("vlk!", (0x08, 0x08, 0x08, 0x04))]
    return cv, row19


# ---------------------------------------------------------------------------------------
# The send-to picture: rows 12-21, columns 5-48 (44 x 10), light and dark grey only.

def send_to_art():
    """A disk on its way to the board's modem."""
    cv = Canvas(44, 10)
    g, d = 0x07, 0x08
    # the disk, columns 1-20: body, shutter with its window, label, write-protect hole
    for x in range(1, 20):
        cv.put(x, 0, '▄', g)
    for y in (1, 2):
        for x in range(1, 21):
            shutter = 4 <= x <= 15
            window = 10 <= x <= 12
            if window:
                continue
            cv.put(x, y, '▓' if shutter else '█', d if shutter else g)
    cv.put(20, 1, '▄', g)
    for x in range(1, 21):
        cv.put(x, 3, '▀' if 4 <= x <= 15 else '█', d if 4 <= x <= 15 else g)
        if 4 <= x <= 15:
            cv.put(x, 3, '▀', d)
    for x in range(1, 21):
        cv.put(x, 4, '█', g)
    for y in range(5, 9):
        for x in (1, 2, 19, 20):
            cv.put(x, y, '█', g)
    cv.text(5, 6, "tavolk.app", g)
    cv.text(4, 7, "────────────", d)
    for x in range(1, 21):
        cv.put(x, 9, '▀', g)
    cv.put(2, 8, '▄', d)
    # on its way
    cv.text(23, 4, "· · ·»", lambda i, ch: g if ch == '»' else d)
    # the modem, columns 30-43, with its lights
    for x in range(30, 44):
        cv.put(x, 3, '▄', g)
        cv.put(x, 5, '▀', g)
    cv.put(30, 4, '█', g)
    cv.put(43, 4, '█', g)
    lights = " ■ ■ · ■ · ■ "
    cv.text(31, 4, lights, lambda i, ch: g if ch == '■' else d)
    cv.put(31, 6, '▀', d)
    cv.put(42, 6, '▀', d)
    cv.text(32, 2, "14400 bps", d)
    # a dotted rule and the artist's mark
    for x in range(23, 39):
        cv.put(x, 9, '·', d)
    cv.text(40, 9, "vlk!", g)
    return cv


# ---------------------------------------------------------------------------------------
# The goodbye picture: a sun going down over the sea, rows 0-17.

def bye_bye_art():
    cv = Canvas(80, 18)
    horizon_py = 22  # half rows; the horizon is text row 11
    cx, cy, radius = 39.5, horizon_py, 17.2
    # gaps cut through the lower sun, wider towards the horizon
    gaps = {horizon_py - 1, horizon_py - 2, horizon_py - 4, horizon_py - 5, horizon_py - 7,
            horizon_py - 10}
    px = {}
    for py in range(0, horizon_py):
        if py in gaps:
            continue
        for x in range(80):
            if (x + 0.5 - cx) ** 2 + (py + 0.5 - cy) ** 2 <= radius ** 2:
                t = (py // 2 * 2 - (cy - radius)) / radius
                px[(x, py)] = WHITE if t < 0.12 else LRED if t < 0.55 else RED
    cv.pixels(px)
    # stars
    for x, y, ch in ((6, 1, '·'), (15, 4, '∙'), (23, 0, '·'), (63, 2, '∙'), (71, 0, '·'),
                     (75, 5, '·'), (10, 7, '·'), (56, 0, '·'), (68, 8, '∙'), (3, 4, '∙'),
                     (30, 2, '·'), (50, 3, '·')):
        if cv.empty(x, y):
            cv.put(x, y, ch, 0x07 if ch == '∙' else 0x08)
    # hills on both sides, dark against the sky
    def hill(x, peak, half_width, height):
        return height * max(0.0, 1 - abs(x - peak) / half_width)
    for x in range(80):
        h = max(hill(x, 6, 14, 5.5), hill(x, 17, 9, 3.0), hill(x, 72, 13, 6.5),
                hill(x, 61, 8, 2.5))
        top = 11 - h
        for y in range(math.ceil(top), 11):
            cv.put(x, y, '▓' if y - top < 1.2 else '█', 0x08 if y - top < 1.2 else 0x08)
        frac = math.ceil(top) - top
        if h > 0 and frac > 0.45 and math.ceil(top) - 1 >= 0:
            cv.put(x, math.ceil(top) - 1, '▄', 0x08)
    # the horizon and the sea
    for x in range(80):
        cv.put(x, 11, '▀', 0x08 if abs(x - cx) > radius else 0x04)
    for y in range(12, 18):
        k = y - 12
        half = radius * (1.0 - 0.12 * k) + 1
        for x in range(80):
            d = abs(x + 0.5 - cx)
            if d <= half and (x * 3 + k * 7) % (4 + k) not in (0,):
                ch = '▀' if k % 2 == 0 else '▄'
                col = LRED if d < half * 0.35 and k < 3 else RED if d < half * 0.8 else DGREY
                cv.put(x, y, ch, col)
            elif (x * 7 + y * 13) % 23 == 0:
                cv.put(x, y, '─' if k < 3 else '·', 0x08)
    return cv


BYE_CREDIT = "ansi: Vorlac [tvk]"  # row 18, columns 62-79


def credit_cells():
    assert len(BYE_CREDIT) == 18
    cells = []
    for i, ch in enumerate(BYE_CREDIT):
        attr = 0x08
        if 6 <= i < 12:
            attr = 0x04 if i > 6 else 0x0C
        cells.append((code_of(ch), attr))
    return cells


# ---------------------------------------------------------------------------------------

def flat(cv):
    return [c for row in cv.cells for c in row]


def c_array(name, cells, comment):
    out = [f"// {comment}", f"inline constexpr con::cell {name}[{len(cells)}] = {{"]
    for i in range(0, len(cells), 12):
        chunk = cells[i:i + 12]
        out.append("    " + ", ".join(f"0x{(a << 8) | ch:04x}" for ch, a in chunk) + ",")
    out.append("};")
    return "\n".join(out)


def write_header(path):
    logo, row19 = menu_logo()
    parts = [
        "// The artwork of tvkapp as cells (character in the low byte, attribute in the high).",
        "// Generated by art/tools/make_app_art.py: change the drawing there and run it again.",
        "#pragma once",
        '#include "console/cell.h"',
        "",
        "namespace app {",
        "",
        c_array("menu_logo", flat(logo), "The menu's logo, rows 0-18."),
        "",
        c_array("menu_logo_row19", row19, "The four cells of artwork on row 19, columns 66-69."),
        "",
        c_array("send_to_art", flat(send_to_art()),
                "The send-to picture, 44 cells by 10 rows (screen rows 12-21, columns 5-48)."),
        "",
        c_array("bye_bye_art", flat(bye_bye_art()), "The goodbye picture, rows 0-17."),
        "",
        c_array("bye_bye_credit", credit_cells(),
                "The goodbye picture's credit, row 18, columns 62-79."),
        "",
        "}  // namespace app",
        "",
    ]
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(parts))
    # The project's code follows its .clang-format; generated code too.
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", path], check=True)


# ---------------------------------------------------------------------------------------
# Preview in a terminal: code page 437 glyphs with the 16 colours.

GLYPHS = {v: k for k, v in CP437.items()}
GLYPHS[0xC4] = '─'
SGR_FG = [30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97]
SGR_BG = [40, 44, 42, 46, 41, 45, 43, 47]


def preview_rows(rows):
    for row in rows:
        line = []
        for ch, a in row:
            g = chr(ch) if 0x20 <= ch < 0x7F else GLYPHS.get(ch, ' ' if ch == 0 else '?')
            line.append(f"\x1b[{SGR_FG[a & 15]};{SGR_BG[(a >> 4) & 7]}m{g}")
        print("".join(line) + "\x1b[0m")


def preview():
    logo, row19 = menu_logo()
    rows = [list(r) for r in logo.cells]
    title = "A P P L i C A T i O N  G E N E R A T O R"
    r19 = [(0x20, 7)] * 80
    r19[20:60] = [(ord(c), 0x0F) for c in title]
    r19[66:70] = row19
    preview_rows(rows + [r19])
    print()
    preview_rows([[(0x20, 7)] * 5 + list(r) for r in send_to_art().cells])
    print()
    bye = bye_bye_art()
    preview_rows(bye.cells + [[(0x20, 7)] * 62 + credit_cells()])


if __name__ == "__main__":
    if "--preview" in sys.argv:
        preview()
    else:
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        write_header(os.path.join(root, "application", "artwork.h"))
