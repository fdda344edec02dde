#!/usr/bin/env python3
"""Generate screen/font_cp437.inc, the game's 8x8 code page 437 font.

The glyphs come from the 8x8 VGA console fonts of the Debian package
console-setup-linux. Those fonts are indexed by Unicode (the PSF Unicode
table), so each CP437 code is translated to its Unicode code point and looked
up font by font in a fixed order of preference.

The 8x8 fonts have known faults, handled explicitly below:
  * double-line box drawing is folded into the single-line pieces, so the
    box pieces 0xB3..0xDA are drawn here on the CP437 line grid;
  * many CP437 shapes (the Greek letters and maths signs) sit under other
    code points, so those codes are pinned to where the shape really is;
  * a few shapes are missing altogether and borrow a similar character.

Usage: tools/gen_font.py [output]   (default: screen/font_cp437.inc)
"""

import gzip
import os
import struct
import sys
import textwrap

FONT_DIR = "/usr/share/consolefonts"
PACKAGE = "console-setup-linux"

# Order of preference for ordinary look-ups: Uni2 has every CP437 character
# but a handful; FullGreek only fills what Uni2 lacks.
FONT_FILES = ["Uni2-VGA8.psf.gz", "FullGreek-VGA8.psf.gz"]

# CP437 -> Unicode. Codes 0x01..0x1F and 0x7F use their graphic meanings
# (smiley, card suits, arrows, house) rather than control characters.
CP437 = (
    "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    + "".join(chr(c) for c in range(0x20, 0x7F))
    + "⌂"
    "ÇüéâäàåçêëèïîìÄÅ"
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩"
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"
)
assert len(CP437) == 256

# NUL, space and non-breaking space are blank by definition.
BLANK_CODES = {0x00, 0x20, 0xFF}

# Where the IBM shape really is. The 8x8 Greek block was filled with CP437
# bitmaps and never relabelled, so e.g. the shape of CP437 α is filed under
# U+03B0 ΰ; Uni2 also draws ▲▼ as the arrows ↑↓ and lacks ►◄, and its
# ≥ ≤ ⌠ ⌡ ≈ ∙ √ ⁿ ▓ are thin redrawings. Every entry was checked by eye.
PINNED = {
    0x10: ("FullGreek-VGA8.psf.gz", "▶"),   # ►
    0x11: ("FullGreek-VGA8.psf.gz", "◀"),   # ◄
    0x1E: ("FullGreek-VGA8.psf.gz", "▲"),
    0x1F: ("FullGreek-VGA8.psf.gz", "▼"),
    0xB2: ("CyrKoi-VGA8.psf.gz", "▓"),
    0xE0: ("Uni2-VGA8.psf.gz", "ΰ"),        # α
    0xE2: ("Uni2-VGA8.psf.gz", "β"),        # Γ
    0xE3: ("Uni2-VGA8.psf.gz", "γ"),        # π
    0xE4: ("Uni2-VGA8.psf.gz", "δ"),        # Σ
    0xE5: ("Uni2-VGA8.psf.gz", "ε"),        # σ
    0xE7: ("Uni2-VGA8.psf.gz", "η"),        # τ
    0xE8: ("Uni2-VGA8.psf.gz", "θ"),        # Φ
    0xE9: ("Uni2-VGA8.psf.gz", "ι"),        # Θ
    0xEA: ("Uni2-VGA8.psf.gz", "κ"),        # Ω
    0xEB: ("Uni2-VGA8.psf.gz", "λ"),        # δ
    0xEC: ("FullGreek-VGA8.psf.gz", "μ"),   # ∞
    0xED: ("Uni2-VGA8.psf.gz", "ν"),        # φ
    0xEE: ("Uni2-VGA8.psf.gz", "ξ"),        # ε
    0xEF: ("Uni2-VGA8.psf.gz", "ο"),        # ∩
    0xF0: ("Uni2-VGA8.psf.gz", "π"),        # ≡
    0xF2: ("Uni2-VGA8.psf.gz", "ς"),        # ≥
    0xF3: ("Uni2-VGA8.psf.gz", "σ"),        # ≤
    0xF4: ("Uni2-VGA8.psf.gz", "τ"),        # ⌠
    0xF5: ("Uni2-VGA8.psf.gz", "υ"),        # ⌡
    0xF7: ("Uni2-VGA8.psf.gz", "χ"),        # ≈
    0xF9: ("Uni2-VGA8.psf.gz", "ω"),        # ∙
    0xFB: ("Uni2-VGA8.psf.gz", "ϋ"),        # √
    0xFC: ("Uni2-VGA8.psf.gz", "ό"),        # ⁿ
}

# Shapes none of the fonts has: (similar character, mirror left-right).
# Anything still missing is left blank and reported.
NEAREST = {
    0x9E: ("P", False),     # ₧ peseta sign
    0xA9: ("¬", True),      # ⌐ reversed not sign
}

# Box-drawing pieces as (up, down, left, right) arm weights:
# 0 none, 1 single line, 2 double line.
BOX = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0),
    0xB6: (2, 2, 1, 0), 0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0),
    0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0), 0xBB: (0, 2, 2, 0),
    0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1),
    0xC2: (0, 1, 1, 1), 0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1),
    0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2), 0xC7: (2, 2, 0, 1),
    0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2),
    0xCE: (2, 2, 2, 2), 0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1),
    0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1), 0xD3: (2, 0, 0, 1),
    0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0),
    0xDA: (0, 1, 0, 1),
}

# CP437 line positions: vertical lines are two pixels wide (single on
# columns 3-4, double on 2-3 and 5-6), horizontal lines one pixel high
# (single on row 4, double on rows 2 and 4).
V_RAILS = {0: [], 1: [(3, 4)], 2: [(2, 3), (5, 6)]}
H_RAILS = {0: [], 1: [(4,)], 2: [(2,), (4,)]}


def rail_reach(weight, index, near_arms, cross, from_start, both_ways):
    """The pixels (along the rail) one arm's rail covers, from its edge in.

    A rail stops at the nearest crossing line when the arm on its side is
    present (that is the inner line of a corner), otherwise it runs on to
    the farthest one. A single rail faces both sides; a double rail faces
    one (top/left rail the first side, bottom/right rail the second). A
    single line with the opposite arm present goes straight through.
    """
    if not cross or (weight == 1 and both_ways):
        return range(8)
    sides = near_arms if weight == 1 else [near_arms[index]]
    nearest, farthest = (cross[0], cross[-1]) if from_start else \
        (cross[-1], cross[0])
    stop = nearest if all(sides) else farthest
    return range(0, max(stop) + 1) if from_start else range(min(stop), 8)


def box_glyph(up, down, left, right):
    """Draw one box-drawing piece on the CP437 line grid."""
    pixels = set()
    rows = H_RAILS[max(left, right)]
    cols = V_RAILS[max(up, down)]
    for weight, from_start in ((left, True), (right, False)):
        for i, rail in enumerate(H_RAILS[weight]):
            reach = rail_reach(weight, i, [up, down], cols, from_start,
                               left and right)
            pixels |= {(y, x) for y in rail for x in reach}
    for weight, from_start in ((up, True), (down, False)):
        for i, rail in enumerate(V_RAILS[weight]):
            reach = rail_reach(weight, i, [left, right], rows, from_start,
                               up and down)
            pixels |= {(y, x) for x in rail for y in reach}
    return bytes(sum(0x80 >> x for x in range(8) if (y, x) in pixels)
                 for y in range(8))


def read_psf(path):
    """Return (glyph bitmaps, {code point: glyph index}) of an 8x8 PSF."""
    with gzip.open(path, "rb") as f:
        data = f.read()

    psf1 = data[:2] == b"\x36\x04"
    if psf1:
        mode, height = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        has_table = bool(mode & 0x06)
        offset, width, glyph_size = 4, 8, height
    elif data[:4] == b"\x72\xb5\x4a\x86":
        (_, offset, flags, count, glyph_size,
         height, width) = struct.unpack_from("<7I", data, 4)
        has_table = bool(flags & 0x01)
    else:
        raise ValueError(f"{path}: not a PSF font")
    if width != 8 or height != 8:
        raise ValueError(f"{path}: {width}x{height}, need 8x8")

    glyphs = [data[offset + i * glyph_size:offset + (i + 1) * glyph_size]
              for i in range(count)]
    table = {}
    if not has_table:
        return glyphs, table

    # Only single code points count; combining sequences are skipped.
    pos = offset + count * glyph_size
    for index in range(count):
        if psf1:
            in_sequence = False
            while True:
                (cp,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if cp == 0xFFFF:
                    break
                if cp == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    table.setdefault(cp, index)
        else:
            end = data.index(b"\xff", pos)
            singles = data[pos:end].split(b"\xfe", 1)[0]
            pos = end + 1
            for ch in singles.decode("utf-8"):
                table.setdefault(ord(ch), index)
    return glyphs, table


class Fonts:
    """The console fonts, loaded on first use."""

    def __init__(self):
        self.loaded = {}
        self.used = set()

    def glyph(self, name, ch):
        if name not in self.loaded:
            self.loaded[name] = read_psf(os.path.join(FONT_DIR, name))
        glyphs, table = self.loaded[name]
        if ord(ch) not in table:
            return None
        self.used.add(name)
        return glyphs[table[ord(ch)]]

    def first(self, ch):
        """The glyph for ch from the first font in FONT_FILES that has it."""
        for name in FONT_FILES:
            glyph = self.glyph(name, ch)
            if glyph is not None:
                return glyph
        return None


def mirrored(glyph):
    """Flip left-right within columns 0-6; column 7 is the gap between
    characters and stays where it is."""
    return bytes(int(f"{row >> 1:07b}"[::-1], 2) << 1 | (row & 1)
                 for row in glyph)


def wrap_comment(text):
    return [" * " + line for line in textwrap.wrap(text, 72)]


def describe(code):
    if code == 0x00:
        return "0x00 blank"
    if code == 0xFF:
        return "0xFF no-break space"
    return f"0x{code:02X} '{CP437[code]}'"


def build():
    """Return (256 glyphs, fonts used, [(code, fallback description)])."""
    fonts = Fonts()
    rows, fallbacks = [], []
    for code in range(256):
        ch = CP437[code]
        if code in BLANK_CODES:
            glyph = bytes(8)
        elif code in BOX:
            glyph = box_glyph(*BOX[code])
        elif code in PINNED:
            name, label = PINNED[code]
            glyph = fonts.glyph(name, label)
            if glyph is None:
                raise SystemExit(f"{name} has no {label!r} for 0x{code:02X}")
        else:
            glyph = fonts.first(ch)
            if glyph is None and code in NEAREST:
                stand_in, mirror = NEAREST[code]
                glyph = fonts.first(stand_in)
                if glyph is not None:
                    glyph = mirrored(glyph) if mirror else glyph
                    how = " mirrored" if mirror else ""
                    fallbacks.append((code, f"'{stand_in}'{how}"))
            if glyph is None:
                glyph = bytes(8)
                fallbacks.append((code, "blank"))
        rows.append(glyph)
    used = [name for name in FONT_FILES + sorted(fonts.used)
            if name in fonts.used]
    return rows, list(dict.fromkeys(used)), fallbacks


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "screen",
        "font_cp437.inc")
    rows, used, fallbacks = build()

    lines = [
        "/* 8x8 code page 437 font: 256 glyphs x 8 rows, top row first,",
        " * most significant bit = leftmost pixel.",
        " * Generated by tools/gen_font.py -- do not edit by hand.",
        f" * Glyphs from the Debian package {PACKAGE}:",
    ]
    lines += [f" *   {FONT_DIR}/{name}" for name in used]
    lines += wrap_comment(
        "Box drawing 0xB3-0xDA is drawn on the CP437 line grid (the 8x8 "
        "console fonts fold double lines into single ones).")
    lines += wrap_comment(
        "Taken from where the fonts really keep the IBM shape: "
        + " ".join(f"0x{c:02X}" for c in sorted(PINNED)) + ".")
    if fallbacks:
        lines.append(" * Filled from a nearest shape:")
        lines += [f" *   0x{c:02X} {CP437[c]} <- {what}" for c, what in fallbacks]
    lines.append(" */")
    for code, glyph in enumerate(rows):
        hexes = ", ".join(f"0x{b:02X}" for b in glyph)
        lines.append(f"{{{hexes}}}, /* {describe(code)} */")

    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")

    print(f"fonts used: {', '.join(used)}", file=sys.stderr)
    for code, what in fallbacks:
        print(f"fallback: 0x{code:02X} {CP437[code]} <- {what}",
              file=sys.stderr)


if __name__ == "__main__":
    main()
