#!/usr/bin/env python3
"""Draws Ocean Waves' icon (ocean_waves.ico): a moon over three waves.

Plain Python with no packages, and no dates or randomness, so that the same
script always writes the same bytes. The .ico is kept in the repository;
run this again only to change the picture:

    python3 samples/ocean_waves/make_icon.py samples/ocean_waves/ocean_waves.ico
"""
import math
import struct
import sys

SIZES = (16, 24, 32, 48)
SAMPLES = 4  # per axis, for smooth edges

SKY_TOP = (8, 12, 40)
SKY_HORIZON = (32, 62, 124)
MOON = (246, 241, 216)
CREST = (150, 196, 242)
# (base height, amplitude, waves across, phase, colour), far to near
WAVES = (
    (0.60, 0.035, 1.6, 0.5, (34, 86, 166)),
    (0.73, 0.045, 1.25, 2.1, (18, 56, 128)),
    (0.87, 0.055, 1.0, 3.9, (8, 30, 86)),
)


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def inside_rounded_square(u, v, margin=0.02, radius=0.2):
    lo, hi = margin + radius, 1 - margin - radius
    dx = max(lo - u, 0.0, u - hi)
    dy = max(lo - v, 0.0, v - hi)
    return dx * dx + dy * dy <= radius * radius


def colour_at(u, v):
    """The picture at (u, v) in the unit square, v downwards; None outside."""
    if not inside_rounded_square(u, v):
        return None
    colour = mix(SKY_TOP, SKY_HORIZON, v / 0.6)
    moon_distance = math.hypot(u - 0.68, v - 0.3)
    if moon_distance < 0.15:
        colour = MOON
    elif moon_distance < 0.3:
        colour = mix(colour, MOON, 0.35 * (0.3 - moon_distance) / 0.15)
    for base, amplitude, waves, phase, fill in WAVES:
        surface = base - amplitude * math.sin(2 * math.pi * waves * u + phase)
        if v >= surface:
            colour = mix(CREST, fill, (v - surface) / 0.045)
    return colour


def pixel(size, x, y):
    """Averages SAMPLES x SAMPLES points of pixel (x, y); returns (b, g, r, a)."""
    total = [0.0, 0.0, 0.0]
    covered = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            colour = colour_at((x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size)
            if colour is not None:
                covered += 1
                total = [t + c for t, c in zip(total, colour)]
    if covered == 0:
        return (0, 0, 0, 0)
    r, g, b = (round(t / covered) for t in total)
    return (b, g, r, round(255 * covered / (SAMPLES * SAMPLES)))


def icon_image(size):
    """One icon image: a 32-bit BITMAPINFOHEADER bitmap, bottom-up, with its AND mask."""
    rows = [[pixel(size, x, y) for x in range(size)] for y in range(size)]
    colour = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def icon_file(sizes):
    images = [icon_image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file(SIZES))


if __name__ == "__main__":
    main()
