#!/usr/bin/env python3
"""Draw the Morvaltrek icon in the game's own palette and font.

A black square: the white line comes in at the top centre, has already burnt
the first part of a red rail and follows the rest into the yellow disc, drawn
the way the game draws it (concentric circle outlines, holes and all), with
an "M" from the game's font in the corner.

The 16 and 32 pixel icons are drawn pixel by pixel; the larger ones repeat
those pixels by whole multiples, so they stay sharp. The PNGs, and the
Windows icon morvaltrek.ico that holds every size, are kept in data/icons/ so a
build never needs Python; run this after changing the look.

Usage: tools/make_icon.py [--check]   (--check: fail if data/icons/ is stale)
"""

import os
import re
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "data", "icons")

BLACK, RED, LIGHT_RED, YELLOW, WHITE = 0, 4, 12, 14, 15

# size -> (drawn size, whole-pixel factor)
SIZES = {16: (16, 1), 32: (32, 1), 48: (16, 3), 64: (32, 2), 128: (32, 4)}

# Per drawn size: where the line enters, where the rail starts below it and
# where it meets the disc, how many rail pixels are burnt already, the disc's
# centre and outer radius, and the corner of the "M" (None: no room for it).
LAYOUT = {
    16: dict(top=(8, 0), rail=((8, 3), (10, 7)), burnt=2, disc=(11, 11, 4), letter=None),
    32: dict(top=(16, 0), rail=((16, 5), (21, 16)), burnt=5, disc=(22, 23, 7), letter=(2, 2)),
}


def read_palette():
    with open(os.path.join(ROOT, "screen", "palette.cpp"), encoding="utf-8") as f:
        text = f.read()
    table = re.search(r"kPalette\[256\]\s*=\s*\{(.*?)\};", text, re.S)
    if not table:
        sys.exit("make_icon: no kPalette table in screen/palette.cpp")
    # Drop the "// 8" row comments before picking out the entries.
    body = re.sub(r"//[^\n]*", "", table.group(1))
    colours = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{6})\b", body)]
    if len(colours) != 256:
        sys.exit(f"make_icon: kPalette has {len(colours)} entries, not 256")
    return colours


def read_font():
    with open(os.path.join(ROOT, "screen", "font_cp437.inc"), encoding="utf-8") as f:
        glyphs = [
            [int(b, 16) for b in m.group(1).split(",")]
            for m in re.finditer(r"^\{((?:\s*0x[0-9A-Fa-f]{2}\s*,){7}\s*0x[0-9A-Fa-f]{2})\s*\}",
                                 f.read(), re.M)
        ]
    if len(glyphs) != 256:
        sys.exit(f"make_icon: font_cp437.inc has {len(glyphs)} glyphs, not 256")
    return glyphs


def line_points(x1, y1, x2, y2):
    """Bresenham with both ends included, the same steps as the game's lines."""
    dx, dy = abs(x2 - x1), abs(y2 - y1)
    sx, sy = (1 if x2 >= x1 else -1), (1 if y2 >= y1 else -1)
    x, y, points = x1, y1, []
    if dx >= dy:
        d = 2 * dy - dx
        for _ in range(dx + 1):
            points.append((x, y))
            if d >= 0:
                y, d = y + sy, d - 2 * dx
            x, d = x + sx, d + 2 * dy
    else:
        d = 2 * dx - dy
        for _ in range(dy + 1):
            points.append((x, y))
            if d >= 0:
                x, d = x + sx, d - 2 * dy
            y, d = y + sy, d + 2 * dx
    return points


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[BLACK] * size for _ in range(size)]

    def plot(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def line(self, x1, y1, x2, y2, colour):
        points = line_points(x1, y1, x2, y2)
        for x, y in points:
            self.plot(x, y, colour)
        return points

    def circle(self, x0, y0, r, colour):
        # The game's circle outline, so the disc shows the game's pattern of holes.
        self.plot(x0 - r, y0, colour)
        self.plot(x0 + r, y0, colour)
        xl, xr, yd, yu, k = x0 - r, x0 + r, y0, y0, r
        q = r * r
        e, ex, ey = q * r, 2 * q * r, 0
        while k > 0:
            if e > 0:
                yd, yu, ey = yd + 1, yu - 1, ey + 2 * q
                e -= ey
            if e <= 0:
                k, xl, xr, ex = k - 1, xl + 1, xr - 1, ex - 2 * q
                e += ex
            for x, y in ((xl, yd), (xr, yd), (xl, yu), (xr, yu)):
                self.plot(x, y, colour)

    def glyph(self, rows, left, top, colour):
        for dy, bits in enumerate(rows):
            for dx in range(8):
                if bits & (0x80 >> dx):
                    self.plot(left + dx, top + dy, colour)


def draw(size, font):
    spec = LAYOUT[size]
    c = Canvas(size)
    if spec["letter"]:
        c.glyph(font[ord("M")], *spec["letter"], LIGHT_RED)
    (tx, ty), ((ax, ay), (bx, by)) = spec["top"], spec["rail"]
    rail = c.line(ax, ay, bx, by, RED)
    c.line(tx, ty, ax, ay, WHITE)
    # Like a fuse: the line has burnt the start of the rail white.
    for x, y in rail[:spec["burnt"]]:
        c.plot(x, y, WHITE)
    # The disc last, so the rail ends at its rim and leaves the pattern whole.
    cx, cy, radius = spec["disc"]
    for r in range(1, radius + 1):
        c.circle(cx, cy, r, YELLOW)
    return c.pixels


def scale(pixels, factor):
    return [[p for p in row for _ in range(factor)] for row in pixels for _ in range(factor)]


def png(pixels, palette):
    # Indexed colour with the game's palette: the pixels are palette indices already.
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    height, width = len(pixels), len(pixels[0])
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = b"".join(struct.pack(">I", c)[1:] for c in palette)
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", plte)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgba_png(pixels, palette):
    # Windows' icons take PNG entries; true colour, which every version that reads PNG icons shows.
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    height, width = len(pixels), len(pixels[0])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + b"".join(struct.pack(">I", palette[p])[1:] + b"\xff" for p in row)
                   for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    # The icon file: a header, one directory entry per size, then the PNGs. A size of 256 or
    # more would be written as 0; the largest here is 128.
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit(__doc__.strip().splitlines()[-1])
    palette, font = read_palette(), read_font()
    drawn = {s: draw(s, font) for s in LAYOUT}
    stale = []
    os.makedirs(OUT_DIR, exist_ok=True)
    outputs = [(f"morvaltrek-{size}.png", png(scale(drawn[base], factor), palette))
               for size, (base, factor) in SIZES.items()]
    outputs.append(("morvaltrek.ico", ico([(size, rgba_png(scale(drawn[base], factor), palette))
                                           for size, (base, factor) in SIZES.items()])))
    for name, data in outputs:
        path = os.path.join(OUT_DIR, name)
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except FileNotFoundError:
                same = False
            if not same:
                stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        sys.exit("make_icon: out of date: " + ", ".join(stale))


if __name__ == "__main__":
    main()
