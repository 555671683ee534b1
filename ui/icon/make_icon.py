#!/usr/bin/env python3
"""Draws the installer's icon, a monitor showing a night sky over the sea, and
writes it as an .ico file (default: ui/installer.ico beside this folder).

Three palette PNG images, in this order: 48, 32 and 16 pixels at 256
colours (8 bits a pixel). Standard library only, and only exact arithmetic,
so the same script always gives the same bytes; the PNG data is packed by
the zopfli program where it is installed (as it was for the icon in the
repository), else by zlib at its fixed level 9, a few dozen bytes larger.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from fractions import Fraction

# Each size is drawn from its own layout, snapped to whole pixels, so that a
# small image stays crisp instead of being a blurred copy of the large one.
# Rectangles are (left, top, right, bottom), right and bottom exclusive;
# circles (x, y, radius); the moon is its lit circle less its shadow circle;
# stars are single pixels, big stars pluses; waves are (level, amplitude,
# period, phase), the sea below each one's crest line, back wave first.
LAYOUTS = {
    48: {
        "bezel": (2, 4, 46, 37), "bezelRadius": 4,
        "screenEdge": (5, 7, 43, 32), "screen": (6, 8, 42, 31),
        "led": (39, 33, 41, 35),
        "neck": (20, 37, 28, 41), "base": (12, 41, 36, 45), "baseRadius": 2,
        "moon": ((Fraction(31), Fraction(29, 2), Fraction(9, 2)),
                 (Fraction(67, 2), Fraction(25, 2), Fraction(4))),
        "bigStars": [(11, 11), (22, 15)],
        "stars": [(16, 10), (9, 18), (27, 11), (38, 19), (18, 21), (30, 21)],
        "waves": [(Fraction(24), Fraction(3, 2), Fraction(14), Fraction(2)),
                  (Fraction(27), Fraction(3, 2), Fraction(11), Fraction(7))],
    },
    32: {
        "bezel": (1, 3, 31, 25), "bezelRadius": 3,
        "screenEdge": (3, 5, 29, 21), "screen": (4, 6, 28, 20),
        "led": (26, 22, 27, 23),
        "neck": (13, 25, 19, 28), "base": (8, 28, 24, 31), "baseRadius": 1,
        "moon": ((Fraction(21), Fraction(19, 2), Fraction(3)),
                 (Fraction(45, 2), Fraction(33, 4), Fraction(21, 8))),
        "bigStars": [(8, 9)],
        "stars": [(12, 7), (6, 13), (17, 8), (25, 13), (13, 13)],
        "waves": [(Fraction(15), Fraction(1), Fraction(10), Fraction(1)),
                  (Fraction(17), Fraction(1), Fraction(8), Fraction(5))],
    },
    16: {
        "bezel": (0, 1, 16, 13), "bezelRadius": 2,
        "screenEdge": None, "screen": (2, 3, 14, 10),
        "led": (12, 10, 13, 11),
        "neck": (6, 13, 10, 14), "base": (3, 14, 13, 15), "baseRadius": 0,
        "moon": ((Fraction(11), Fraction(5), Fraction(9, 5)), None),  # too small for a crescent
        "bigStars": [],
        "stars": [(4, 4), (7, 6)],
        "waves": [(Fraction(8), Fraction(1, 2), Fraction(8), Fraction(1))],
        "crisp": True,
    },
}

# Colours: (red, green, blue) for the 256-colour images, and an index into
# the standard 16-colour palette (VGA16 below) for the 16-colour images.
BLACK, GRAY, SILVER, NAVY, TEAL, AQUA, LIME, YELLOW, WHITE = 0, 8, 7, 4, 6, 14, 10, 11, 15
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

SAMPLES = 4  # per pixel and axis, for the 256-colour images' smooth edges


def wave(t):
    """A sine-like wave of period 1 and amplitude 1, made of parabolas."""
    u = t - (t.numerator // t.denominator)
    if u < Fraction(1, 2):
        return 16 * u * (Fraction(1, 2) - u)
    return -16 * (u - Fraction(1, 2)) * (1 - u)


def blend(top, bottom, t):
    return tuple(a + (b - a) * t for a, b in zip(top, bottom))


def inRect(rect, x, y):
    return rect[0] <= x < rect[2] and rect[1] <= y < rect[3]


def inRoundedRect(rect, radius, x, y):
    if not inRect(rect, x, y):
        return False
    left, top, right, bottom = rect
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def inCircle(circle, x, y):
    cx, cy, r = circle
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inset(rect, by):
    return (rect[0] + by, rect[1] + by, rect[2] - by, rect[3] - by)


def shapes(layout):
    """The picture as painted layers, bottom first: (covers(x, y), colour(x, y), vga)."""
    bezel, radius = layout["bezel"], layout["bezelRadius"]
    screen = layout["screen"]
    layers = [
        (lambda x, y: inRect(layout["neck"], x, y), lambda x, y: (138, 145, 160), GRAY),
        (lambda x, y: inRoundedRect(layout["base"], layout["baseRadius"], x, y),
         lambda x, y: (58, 63, 75), BLACK),
        (lambda x, y: inRoundedRect(inset(layout["base"], 1), max(layout["baseRadius"] - 1, 0), x, y),
         lambda x, y: (124, 131, 144), GRAY),
        (lambda x, y: inRoundedRect(bezel, radius, x, y), lambda x, y: (58, 63, 75), BLACK),
        (lambda x, y: inRoundedRect(inset(bezel, 1), max(radius - 1, 0), x, y),
         lambda x, y: blend((224, 228, 234), (170, 177, 189),
                            Fraction(y - bezel[1], bezel[3] - bezel[1])), SILVER),
        (lambda x, y: inRect(layout["led"], x, y), lambda x, y: (82, 210, 115), LIME),
    ]
    if layout["screenEdge"]:
        layers.append((lambda x, y: inRect(layout["screenEdge"], x, y),
                       lambda x, y: (32, 36, 44), BLACK))
    layers.append((lambda x, y: inRect(screen, x, y),
                   lambda x, y: blend((10, 18, 51), (38, 66, 128),
                                      Fraction(y - screen[1], screen[3] - screen[1])), NAVY))
    for sx, sy in layout["stars"]:
        layers.append((lambda x, y, sx=sx, sy=sy: inRect((sx, sy, sx + 1, sy + 1), x, y),
                       lambda x, y: (200, 214, 255), WHITE))
    for sx, sy in layout["bigStars"]:
        layers.append((lambda x, y, sx=sx, sy=sy: inRect((sx - 1, sy, sx + 2, sy + 1), x, y)
                       or inRect((sx, sy - 1, sx + 1, sy + 2), x, y),
                       lambda x, y: (255, 255, 255), WHITE))
    lit, shadow = layout["moon"]
    layers.append((lambda x, y: inCircle(lit, x, y) and not (shadow and inCircle(shadow, x, y)),
                   lambda x, y: (246, 226, 127), YELLOW))
    waveColours = [((27, 127, 140), TEAL), ((53, 192, 181), AQUA)]
    if len(layout["waves"]) == 1:
        waveColours = waveColours[1:]
    for (level, amplitude, period, phase), (colour, vga) in zip(layout["waves"], waveColours):
        layers.append((lambda x, y, level=level, amplitude=amplitude, period=period, phase=phase:
                       inRect(screen, x, y) and y >= level + amplitude * wave((x + phase) / period),
                       lambda x, y, colour=colour: colour, vga))
    return layers


def render(size):
    """Per pixel: (rgb, vga), or None where the icon is transparent."""
    layout = LAYOUTS[size]
    layers = shapes(layout)
    offsets = [Fraction(2 * i + 1, 2 * SAMPLES) for i in range(SAMPLES)]
    pixels = []
    for row in range(size):
        for column in range(size):
            colours, votes = [], {}
            for dy in offsets:
                for dx in offsets:
                    x, y = column + dx, row + dy
                    top = None
                    for index, (covers, _, _) in enumerate(layers):
                        if covers(x, y):
                            top = index
                    if top is not None:
                        colours.append(layers[top][1](x, y))
                        votes[top] = votes.get(top, 0) + 1
            # A pixel is opaque when shapes cover at least half of it.
            if 2 * len(colours) < SAMPLES * SAMPLES:
                pixels.append(None)
                continue
            # The layer that covers most of the pixel (the upper one on a
            # tie) gives the crisp pixels: all of the 16-colour images, and
            # the small 256-colour one, where blends would only blur.
            winner = max(votes, key=lambda k: (votes[k], k))
            if layout.get("crisp"):
                colours = [layers[winner][1](column + Fraction(1, 2), row + Fraction(1, 2))]
            rgb = tuple(int(Fraction(sum(c[i] for c in colours), len(colours)) + Fraction(1, 2))
                        for i in range(3))
            pixels.append((rgb, layers[winner][2]))
    return pixels


def medianCut(counts, limit):
    """At most `limit` colours that stand for the weighted colours in counts."""
    boxes = [sorted(counts.items())]
    while len(boxes) < limit:
        def spread(box):
            return max(max(c[0][i] for c in box) - min(c[0][i] for c in box) for i in range(3))
        candidates = [b for b in boxes if len(b) > 1]
        if not candidates:
            break
        box = max(candidates, key=spread)
        channel = max(range(3), key=lambda i: max(c[0][i] for c in box) - min(c[0][i] for c in box))
        box.sort(key=lambda c: (c[0][channel], c[0]))
        total, running, cut = sum(n for _, n in box), 0, 1
        for index, (_, n) in enumerate(box[:-1]):
            running += n
            cut = index + 1
            if 2 * running >= total:
                break
        boxes.remove(box)
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(int(Fraction(sum(c[i] * n for c, n in box), total) + Fraction(1, 2))
                             for i in range(3)))
    return sorted(set(palette))


def nearest(palette, rgb):
    return min(range(len(palette)),
               key=lambda i: (sum((a - b) ** 2 for a, b in zip(palette[i], rgb)), i))


def compress(data):
    """The image data as a zlib stream: zlib's level 9, or where the zopfli
    program is installed (Debian's package of that name) its stream, when
    that is smaller, as it is for every image of this icon. Either is
    ordinary deflate data that any PNG reader inflates."""
    best = zlib.compress(data, 9)
    zopfli = shutil.which("zopfli")
    if zopfli is None:
        return best
    with tempfile.TemporaryDirectory() as folder:
        raw = os.path.join(folder, "image")
        with open(raw, "wb") as f:
            f.write(data)
        subprocess.run([zopfli, "--zlib", "--i1000", raw], check=True)
        with open(raw + ".zlib", "rb") as f:
            packed = f.read()
    assert zlib.decompress(packed) == data
    return packed if len(packed) < len(best) else best


def pngChunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(size, bitCount, pixels):
    """One icon image as a palette PNG of `bitCount` bits a pixel, its
    transparent pixels an entry of alpha 0 (tRNS). Windows reads PNG icon
    images from Vista on; they take a third of the bytes of a BMP with its
    AND mask."""
    if bitCount == 4:
        # Of the standard 16 colours those in use, in their standard order,
        # after one entry for the transparent pixels: a palette need not
        # list the colours that no pixel uses.
        used = sorted({p[1] for p in pixels if p is not None})
        palette = [(0, 0, 0)] + [VGA16[i] for i in used]
        clear = 0
        indices = [clear if p is None else 1 + used.index(p[1]) for p in pixels]
    else:
        counts = {}
        for p in pixels:
            if p is not None:
                counts[p[0]] = counts.get(p[0], 0) + 1
        # The colours in use, at most 64 of them (the 48-pixel image's
        # blended edges give it about a hundred; 64 look the same, with a
        # root mean square difference of 0.3 % of full scale, and take 246
        # bytes less); one more entry for the transparent pixels.
        # The transparent entry comes first, so that the transparency chunk
        # needs one byte: the entries it does not reach are opaque.
        palette = [(0, 0, 0)] + medianCut(counts, 64)
        clear = 0
        cache = {}
        indices = []
        for p in pixels:
            if p is None:
                indices.append(clear)
                continue
            if p[0] not in cache:
                cache[p[0]] = 1 + nearest(palette[1:], p[0])
            indices.append(cache[p[0]])

    raw = bytearray()
    for row in range(size):  # top-down, as in every PNG
        raw.append(0)  # no filter
        line = indices[row * size:(row + 1) * size]
        if bitCount == 8:
            raw += bytes(line)
        else:
            for column in range(0, size, 2):
                raw.append(line[column] << 4 | line[column + 1])
    alpha = bytes(0 if i == clear else 255 for i in range(clear + 1))
    return (b"\x89PNG\r\n\x1a\n"
            + pngChunk(b"IHDR", struct.pack(">IIBBBBB", size, size, bitCount, 3, 0, 0, 0))
            + pngChunk(b"PLTE", b"".join(struct.pack("BBB", *c) for c in palette))
            + pngChunk(b"tRNS", alpha)
            + pngChunk(b"IDAT", compress(bytes(raw)))
            + pngChunk(b"IEND", b""))


# The 16-colour images (4 bits) served the 16-colour display modes, which
# Windows has not had since Windows 8: on every screen the installer runs on
# the 256-colour images are the ones shown. png() can still draw them.
IMAGES = [(48, 8), (32, 8), (16, 8)]


def icoFile():
    rendered = {size: render(size) for size in LAYOUTS}
    images = [(size, bitCount, png(size, bitCount, rendered[size])) for size, bitCount in IMAGES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bitCount, data in images:
        colourCount = 16 if bitCount == 4 else 0  # 0 stands for 256 and more
        out += struct.pack("<BBBBHHII", size, size, colourCount, 0, 1, bitCount, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "installer.ico")
    with open(target, "wb") as f:
        f.write(icoFile())


if __name__ == "__main__":
    main()
