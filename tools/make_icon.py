#!/usr/bin/env python3
"""Draw the Morvaltrek icon in the game's own palette and font.

A black square: the white line comes in at the top centre, has already burnt
the first part of a red rail and follows the rest into the yellow disc, drawn
the way the game draws it (concentric circle outlines, holes and all), with
an "M" from the game's font in the corner.

Every size is drawn for itself, pixel by pixel: 16 and 24 by hand, the larger
ones from the 32 pixel layout, its places scaled, the line and the rail as
thick as one 32 pixel line looks at that size, the disc's circles at every
radius (the game's pattern of holes at any size), and the "M" at a whole
multiple of the font's pixels. One drawing gives every file: the PNGs the
desktop, the browser and the package use, a scalable SVG (the 32 pixel
drawing, square by square), the Windows icon morvaltrek.ico, and the pixels
the program sets on its window (window_icon.inc). They are kept in data/icons/
so a build never needs Python; run this after changing the look.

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

# The desktop's sizes (hicolor), and the browser's 192 for its manifest.
SIZES = [16, 24, 32, 48, 64, 128, 192, 256, 512]
# The Windows icon's sizes: 256 is its largest.
ICO_SIZES = [16, 24, 32, 48, 64, 128, 256]
# The window's own icon, set by the program.
WINDOW_SIZE = 64

# Where the line enters, where the rail starts below it and where it meets
# the disc, how many rail pixels are burnt already, the disc's centre and
# outer radius, the corner of the "M" (None: no room for it) and its scale,
# and how thick the lines are.
HAND_DRAWN = {
    16: dict(top=(8, 0), rail=((8, 3), (10, 7)), burnt=2, disc=(11, 11, 4), letter=None, glyph=1, width=1),
    24: dict(top=(12, 0), rail=((12, 4), (16, 12)), burnt=4, disc=(17, 17, 5), letter=None, glyph=1, width=1),
}


def layout(size):
    if size in HAND_DRAWN:
        return HAND_DRAWN[size]
    f = size / 32

    def at(x, y):
        return (round(x * f), round(y * f))

    return dict(top=(size // 2, 0), rail=(at(16, 5), at(21, 16)), burnt=round(5 * f),
                disc=(*at(22, 23), round(7 * f)), letter=at(2, 2), glyph=max(1, size // 32),
                width=max(1, round(f)))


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

    def dot(self, x, y, colour, width):
        # A square of width pixels centred on (x, y): one pixel of a thick line.
        for dy in range(width):
            for dx in range(width):
                self.plot(x - width // 2 + dx, y - width // 2 + dy, colour)

    def line(self, x1, y1, x2, y2, colour, width):
        points = line_points(x1, y1, x2, y2)
        for x, y in points:
            self.dot(x, y, colour, width)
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

    def glyph(self, rows, left, top, colour, scale):
        for dy, bits in enumerate(rows):
            for dx in range(8):
                if bits & (0x80 >> dx):
                    for sy in range(scale):
                        for sx in range(scale):
                            self.plot(left + dx * scale + sx, top + dy * scale + sy, colour)


def draw(size, font):
    spec = layout(size)
    c = Canvas(size)
    if spec["letter"]:
        c.glyph(font[ord("M")], *spec["letter"], LIGHT_RED, spec["glyph"])
    (tx, ty), ((ax, ay), (bx, by)) = spec["top"], spec["rail"]
    width = spec["width"]
    rail = c.line(ax, ay, bx, by, RED, width)
    c.line(tx, ty, ax, ay, WHITE, width)
    # Like a fuse: the line has burnt the start of the rail white.
    for x, y in rail[:spec["burnt"]]:
        c.dot(x, y, WHITE, width)
    # The disc last, so the rail ends at its rim and leaves the pattern whole.
    cx, cy, radius = spec["disc"]
    for r in range(1, radius + 1):
        c.circle(cx, cy, r, YELLOW)
    return c.pixels


def chunk(kind, data):
    # One chunk of a PNG file: its length, kind, data and checksum.
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(pixels, palette):
    # Indexed colour with the game's palette: the pixels are palette indices already.
    height, width = len(pixels), len(pixels[0])
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = b"".join(struct.pack(">I", c)[1:] for c in palette)
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", plte)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgba_png(pixels, palette):
    # Windows' icons take PNG entries; true colour, which every version that reads PNG icons shows.
    height, width = len(pixels), len(pixels[0])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + b"".join(struct.pack(">I", palette[p])[1:] + b"\xff" for p in row)
                   for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg(pixels, palette):
    # The drawing square by square, each row's runs of one colour as one rectangle, kept sharp
    # at any scale.
    size = len(pixels)
    rects = []
    for y, row in enumerate(pixels):
        x = 0
        while x < size:
            end = x
            while end < size and row[end] == row[x]:
                end += 1
            if row[x] != BLACK:
                rects.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="#{palette[row[x]]:06x}"/>')
            x = end
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">\n'
            f'<rect width="{size}" height="{size}" fill="#000000"/>\n' + "\n".join(rects) + "\n</svg>\n").encode()


def window_icon(pixels, palette):
    # The window's icon as the program builds it in: 0xAARRGGBB, row by row.
    size = len(pixels)
    words = [f"0x{0xFF000000 | palette[p]:08X}," for row in pixels for p in row]
    lines = [" ".join(words[i:i + 8]) for i in range(0, len(words), 8)]
    return (f"// Made by tools/make_icon.py: the window's icon, {size} x {size} pixels, 0xAARRGGBB.\n"
            + "\n".join(lines) + "\n").encode()


def ico(images):
    # The icon file: a header, one directory entry per size, then the PNGs. A size of 256 is
    # written as 0.
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit(__doc__.strip().splitlines()[-1])
    palette, font = read_palette(), read_font()
    drawn = {s: draw(s, font) for s in SIZES}
    stale = []
    os.makedirs(OUT_DIR, exist_ok=True)
    outputs = [(f"morvaltrek-{size}.png", png(drawn[size], palette)) for size in SIZES]
    outputs.append(("morvaltrek.svg", svg(drawn[32], palette)))
    outputs.append(("morvaltrek.ico", ico([(size, rgba_png(drawn[size], palette)) for size in ICO_SIZES])))
    outputs.append(("window_icon.inc", window_icon(drawn[WINDOW_SIZE], palette)))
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
