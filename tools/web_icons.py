#!/usr/bin/python3
"""web_icons.py -- the browser's icons, made from the game's own (data/icons).

The home screen's icons (192 and 512 pixels) are the 32-pixel icon, whose pixels are the drawing's,
repeated by whole multiples; the favicon holds the 16, 32 and 48 pixel icons as they are.

Usage: web_icons.py ICON_FOLDER OUT_FOLDER
"""
import os
import sys

from PIL import Image


def main():
    icons, out = sys.argv[1], sys.argv[2]
    def icon(size):
        return Image.open(os.path.join(icons, "morvaltrek-%d.png" % size)).convert("RGBA")
    for size in (192, 512):
        icon(32).resize((size, size), Image.NEAREST).save(os.path.join(out, "icon-%d.png" % size))
    icon(48).save(os.path.join(out, "favicon.ico"), sizes=[(16, 16), (32, 32), (48, 48)],
                  append_images=[icon(16), icon(32)])


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: web_icons.py ICON_FOLDER OUT_FOLDER")
    main()
