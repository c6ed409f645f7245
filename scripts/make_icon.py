#!/usr/bin/env python3
"""Draws the application icon, a 32 x 32 picture in 16 colours: a slide whose
whole face is a picture (hills under a sun), over a second slide behind it.
Run once; the result, app/resources/velloran.png, is kept in the repository.
Uses the standard library only."""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 32
PALETTE = [
    (0, 0, 0),          # 0 transparent
    (0x1F, 0x4E, 0x86), # 1 slide frame, dark accent
    (0x2F, 0x6F, 0xB2), # 2 accent
    (0xCF, 0xE3, 0xF7), # 3 sky
    (0xE8, 0xF1, 0xFB), # 4 sky, light
    (0x3F, 0x8F, 0x5A), # 5 hill, near
    (0x7F, 0xB8, 0x7A), # 6 hill, far
    (0xF2, 0xB6, 0x30), # 7 sun
    (0x9A, 0xA3, 0xAD), # 8 back slide
    (0xC9, 0xCF, 0xD6), # 9 back slide face
    (0xFF, 0xFF, 0xFF), # 10 white
]


def draw():
    px = [[0] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    # The slide behind, offset up and right.
    rect(6, 3, 30, 22, 8)
    rect(7, 4, 29, 21, 9)
    # The front slide: frame and picture face.
    rect(1, 8, 25, 28, 1)
    rect(2, 9, 24, 27, 3)
    for y in range(9, 17):
        for x in range(2, 25):
            px[y][x] = 4 if y < 13 else 3
    # The sun.
    cx, cy = 18, 14
    for y in range(cy - 3, cy + 4):
        for x in range(cx - 3, cx + 4):
            if (x - cx) ** 2 + (y - cy) ** 2 <= 10:
                px[y][x] = 7
    # Far hill, then near hill, as parabolas.
    for x in range(2, 25):
        top_far = int(17 + ((x - 17) ** 2) / 14)
        for y in range(max(top_far, 9), 28):
            px[y][x] = 6
        top_near = int(19 + ((x - 7) ** 2) / 12)
        for y in range(max(top_near, 9), 28):
            px[y][x] = 5
    # A bar of the accent along the foot of the slide.
    rect(2, 26, 24, 27, 2)
    # Rounded corners of the front slide.
    for x, y in ((1, 8), (25, 8), (1, 28), (25, 28)):
        px[y][x] = 0
    return px


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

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


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "app/resources/velloran.png"
    out.write_bytes(png(draw()))


if __name__ == "__main__":
    main()
