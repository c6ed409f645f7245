#!/usr/bin/env python3
"""Draws the application icon: a slide, and in front of it the same slide
as a picture in a frame, for a program that turns slides into pictures.

Two drawings of it, both from the same boxes on a 32-unit grid: the 32 x 32
picture in 16 colours that the window shows (app/resources/velloran.png),
each pixel the colour at its centre; and the desktop's icon theme sizes with
the scalable one (app/resources/icons/hicolor/<n>x<n>/apps/velloran.png and
scalable/apps/velloran.svg).
Run once; the results are kept in the repository. Uses the standard library
only."""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 32
THEME_SIZES = (16, 24, 32, 48, 64, 128, 256)
SUBSAMPLES = 4  # per pixel and axis, for the smooth edges of the theme sizes
PALETTE = [
    (0, 0, 0),          # 0 transparent
    (0x1F, 0x4E, 0x86), # 1 slide edge, dark accent
    (0x2F, 0x6F, 0xB2), # 2 accent: the slide's title
    (0xFF, 0xFF, 0xFF), # 3 slide face
    (0x9A, 0xA3, 0xAD), # 4 the slide's text lines
    (0x6B, 0x42, 0x12), # 5 frame, outer edge
    (0xB8, 0x7A, 0x2E), # 6 frame
    (0xE6, 0xB2, 0x5C), # 7 frame, inner bevel
    (0xF3, 0xEC, 0xDD), # 8 mat
]

# The boxes, (left, top, right, bottom) on the 32-unit grid with right and
# bottom exclusive, each with its palette index, painted in this order.
SLIDE = [
    ((1, 2, 22, 18), 1),
    ((2, 3, 21, 17), 3),
    ((4, 5, 19, 7), 2),
    ((4, 9, 15, 10), 4),
    ((4, 12, 17, 13), 4),
    ((4, 15, 13, 16), 4),
]
# The picture: the slide again, smaller, on a mat in a wooden frame.
PICTURE = [
    ((9, 11, 31, 30), 5),
    ((10, 12, 30, 29), 6),
    ((12, 14, 28, 27), 7),
    ((13, 15, 27, 26), 8),
    ((14, 16, 26, 25), 1),
    ((15, 17, 25, 24), 3),
    ((16, 18, 24, 20), 2),
    ((16, 21, 22, 22), 4),
]
LAYERS = SLIDE + PICTURE


def hex_colour(index):
    return "#%02X%02X%02X" % PALETTE[index]


def inside(box, x, y):
    left, top, right, bottom = box
    return left <= x < right and top <= y < bottom


def colour_at(x, y):
    """The palette index at a point of the grid; 0 where the icon is clear."""
    colour = 0
    for box, index in LAYERS:
        if inside(box, x, y):
            colour = index
    return colour


def draw():
    """The 32 x 32 picture, each pixel the colour at its centre."""
    return [[colour_at(x + 0.5, y + 0.5) for x in range(SIZE)] for y in range(SIZE)]


def draw_smooth(size):
    """RGBA rows at size x size, each pixel the mean of its subsamples."""
    scale = SIZE / size
    step = 1 / SUBSAMPLES
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            red = green = blue = covered = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    index = colour_at((px + (sx + 0.5) * step) * scale, (py + (sy + 0.5) * step) * scale)
                    if index:
                        r, g, b = PALETTE[index]
                        red, green, blue, covered = red + r, green + g, blue + b, covered + 1
            if covered:
                row += bytes((red // covered, green // covered, blue // covered,
                              round(255 * covered / SUBSAMPLES ** 2)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(pixels):
    rows = b""
    for row in pixels:
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))
        rows += b"\x00" + packed
    palette = b"".join(bytes(c) for c in PALETTE) + bytes(3 * (16 - len(PALETTE)))
    transparency = bytes([0]) + bytes([255] * (len(PALETTE) - 1))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", palette)
            + chunk(b"tRNS", transparency)
            + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def png_rgba(size, rows):
    data = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(data, 9))
            + chunk(b"IEND", b""))


def svg_rect(box, colour):
    left, top, right, bottom = box
    return (f'  <rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" '
            f'fill="{hex_colour(colour)}"/>')


def svg():
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">',
        '  <title>Velloran</title>',
        *(svg_rect(box, colour) for box, colour in LAYERS),
        '</svg>',
        '',
    ])


def main():
    resources = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "app/resources"
    (resources / "velloran.png").write_bytes(png(draw()))
    theme = resources / "icons/hicolor"
    for size in THEME_SIZES:
        folder = theme / f"{size}x{size}/apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "velloran.png").write_bytes(png_rgba(size, draw_smooth(size)))
    scalable = theme / "scalable/apps"
    scalable.mkdir(parents=True, exist_ok=True)
    (scalable / "velloran.svg").write_text(svg(), encoding="utf-8")


if __name__ == "__main__":
    main()
