#!/usr/bin/env python3
"""Draws the application icon: a slide whose whole face is a picture (hills
under a sun), over a second slide behind it.

Two drawings of it: the 32 x 32 picture in 16 colours that the window shows
(app/resources/velloran.png), set pixel by pixel; and the desktop's icon
theme sizes with the scalable one (app/resources/icons/hicolor/<n>x<n>/apps/
velloran.png and scalable/apps/velloran.svg), from the same shapes as
figures on its 32-unit grid.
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

# The shapes, on the 32-unit grid, a box being (left, top, right, bottom)
# with right and bottom exclusive.
BACK_FRAME = (6, 3, 31, 23)
BACK_FACE = (7, 4, 30, 22)
FRONT_FRAME = (1, 8, 26, 29)
FRONT_FACE = (2, 9, 25, 28)
LIGHT_SKY_BOTTOM = 13
SUN = (18.5, 14.5, 3.2)  # centre and radius
# Hills as parabolas y = top + (x - peak)^2 / spread.
FAR_HILL = (17, 17, 14)   # peak x, top y, spread
NEAR_HILL = (7, 19, 12)
ACCENT_BAR = (2, 26, 25, 28)
CORNER_RADIUS = 1


def hex_colour(index):
    return "#%02X%02X%02X" % PALETTE[index]


def inside(box, x, y):
    left, top, right, bottom = box
    return left <= x < right and top <= y < bottom


def below_hill(hill, x, y):
    peak, top, spread = hill
    return y >= top + (x - peak) ** 2 / spread


def colour_at(x, y):
    """The palette index at a point of the grid; 0 where the icon is clear."""
    if inside(FRONT_FRAME, x, y):
        left, top, right, bottom = FRONT_FRAME
        dx = max(left + CORNER_RADIUS - x, x - (right - CORNER_RADIUS), 0)
        dy = max(top + CORNER_RADIUS - y, y - (bottom - CORNER_RADIUS), 0)
        if dx * dx + dy * dy > CORNER_RADIUS ** 2:
            return 0
        if not inside(FRONT_FACE, x, y):
            return 1
        if inside(ACCENT_BAR, x, y):
            return 2
        if below_hill(NEAR_HILL, x, y):
            return 5
        if below_hill(FAR_HILL, x, y):
            return 6
        cx, cy, r = SUN
        if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
            return 7
        return 4 if y < LIGHT_SKY_BOTTOM else 3
    if inside(BACK_FACE, x, y):
        return 9
    if inside(BACK_FRAME, x, y):
        return 8
    return 0


def draw():
    """The 32 x 32 picture, drawn pixel by pixel for its small size."""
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


def svg_rect(box, colour, radius=0):
    left, top, right, bottom = box
    rounded = f' rx="{radius}"' if radius else ""
    return (f'  <rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}"{rounded} '
            f'fill="{hex_colour(colour)}"/>')


def svg_hill(hill, colour):
    """The parabola over the front face as one quadratic curve (which draws
    a parabola exactly), closed along the face's foot."""
    peak, top, spread = hill
    left, _, right, bottom = FRONT_FACE
    y_left = top + (left - peak) ** 2 / spread
    y_right = top + (right - peak) ** 2 / spread
    # The control point is where the tangents at both ends meet.
    slope_left = 2 * (left - peak) / spread
    control_x = (left + right) / 2
    control_y = y_left + slope_left * (control_x - left)
    return (f'  <path d="M {left} {bottom} L {left} {y_left:.3f} Q {control_x:.3f} {control_y:.3f} '
            f'{right} {y_right:.3f} L {right} {bottom} Z" fill="{hex_colour(colour)}" '
            f'clip-path="url(#face)"/>')


def svg():
    left, top, right, _ = FRONT_FACE
    cx, cy, r = SUN
    face_left, face_top, face_right, face_bottom = FRONT_FACE
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">',
        '  <title>Velloran</title>',
        '  <defs>',
        f'    <clipPath id="face"><rect x="{face_left}" y="{face_top}" width="{face_right - face_left}" '
        f'height="{face_bottom - face_top}"/></clipPath>',
        '  </defs>',
        svg_rect(BACK_FRAME, 8),
        svg_rect(BACK_FACE, 9),
        svg_rect(FRONT_FRAME, 1, CORNER_RADIUS),
        svg_rect(FRONT_FACE, 3),
        svg_rect((left, top, right, LIGHT_SKY_BOTTOM), 4),
        f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="{hex_colour(7)}" clip-path="url(#face)"/>',
        svg_hill(FAR_HILL, 6),
        svg_hill(NEAR_HILL, 5),
        svg_rect(ACCENT_BAR, 2),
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
