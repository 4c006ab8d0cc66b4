#!/usr/bin/env python3
"""Draws Seekpad's icon, a magnifying glass over a page, and writes it as a
32 x 32, 16-colour .ico with its AND mask (resources/seekpad.ico).

Usage: make_icon.py [output.ico] [--png preview.png] [--png-at SIZE icon.png ...]
                    [--svg icon.svg]

--png writes the 32 x 32 drawing as an RGBA PNG beside the .ico. Each
--png-at writes a SIZE x SIZE RGBA PNG of the same drawing for the desktop's
icon theme: below 32 pixels box-filtered, above it each pixel repeated without
smoothing, so that a large icon keeps the drawing's look. --svg writes the
drawing as a scalable picture of its pixels. Given alone (no output.ico named),
they leave the .ico untouched, so the build can call it without touching
sources.
"""

import math
import struct
import sys
import zlib

SIZE = 32

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, DARK_RED, OLIVE, TEAL, SILVER, GREY, AQUA, WHITE, NAVY = 0, 1, 3, 6, 7, 8, 14, 15, 4
TRANSPARENT = None


def draw():
    """Returns SIZE rows of SIZE palette indices (or TRANSPARENT), top row first."""
    pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour

    # The page: white with a black outline and a folded top-right corner.
    left, top, right, bottom, fold = 3, 1, 22, 28, 5
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - (right - fold) > y - top:
                continue  # cut off by the fold
            edge = x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top
            put(x, y, BLACK if edge else WHITE)
    for i in range(fold + 1):  # the fold itself
        put(right - fold, top + i, BLACK)
        put(right - fold + i, top + fold, BLACK)
        for x in range(right - fold + 1, right - fold + i):
            put(x, top + i, SILVER)
    # Lines of text on the page.
    for y in range(5, 27, 3):
        end = right - 3 if y > top + fold + 1 else right - fold - 2
        for x in range(left + 3, end + 1):
            put(x, y, GREY)

    # The magnifying glass: a lens over the page and a handle to the bottom right.
    cx, cy, radius = 17.0, 15.0, 7.5
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= radius - 2.0:
                # The lens tints what lies under it; a highlight at its top left.
                if math.hypot(x + 0.5 - (cx - 2.5), y + 0.5 - (cy - 2.5)) < 1.8:
                    put(x, y, WHITE)
                elif pixels[y][x] == GREY:
                    put(x, y, TEAL)
                else:
                    put(x, y, AQUA)
            elif d <= radius:
                put(x, y, NAVY)
    # The handle: a thick line from the rim outwards, with a dark outline.
    for step in range(0, 90):
        t = step / 89.0
        hx = cx + (radius - 0.5) * 0.7071 + t * 8.5
        hy = cy + (radius - 0.5) * 0.7071 + t * 8.5
        for dy in (-2, -1, 0, 1, 2):
            for dx in (-2, -1, 0, 1, 2):
                x, y = int(hx + dx), int(hy + dy)
                inner = abs(dx) + abs(dy) <= 1
                if inner:
                    put(x, y, DARK_RED)
                elif abs(dx) + abs(dy) <= 2 and pixels[y % SIZE][x % SIZE] != DARK_RED:
                    put(x, y, BLACK)
    return pixels


def ico_bytes(pixels):
    """The .ico file: one 32 x 32 4-bit image, its XOR bitmap and AND mask bottom-up."""
    xor_rows = []
    and_rows = []
    for row in reversed(pixels):
        nibbles = [0 if p is TRANSPARENT else p for p in row]
        xor_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2)))
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is TRANSPARENT else 0)
        and_rows.append(bits.to_bytes(SIZE // 8, "big"))  # rows of 4 bytes need no padding
    xor_bitmap = b"".join(xor_rows)
    and_mask = b"".join(and_rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(xor_bitmap) + len(and_mask), 0, 0, 16, 0)
    image = header + palette + xor_bitmap + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def rgba_rows(pixels):
    """The drawing as rows of (red, green, blue, alpha), top row first."""
    return [[(0, 0, 0, 0) if p is TRANSPARENT else PALETTE[p] + (255,) for p in row]
            for row in pixels]


def resample(rows, size):
    """A size x size copy of square RGBA rows, each target pixel the average of
    the source area it covers (weighted by alpha, so the transparent outside
    does not darken the edges). At the source size it is the source itself."""
    source = len(rows)

    def spans(i):
        # The source pixels that target pixel i covers, with the overlap of each.
        start, end = i * source / size, (i + 1) * source / size
        return [(s, min(end, s + 1) - max(start, s))
                for s in range(int(start), min(source, math.ceil(end)))]

    out = []
    for y in range(size):
        row = []
        for x in range(size):
            weight = alpha = red = green = blue = 0.0
            for sy, wy in spans(y):
                for sx, wx in spans(x):
                    r, g, b, a = rows[sy][sx]
                    w = wx * wy
                    weight += w
                    alpha += a * w
                    red += r * a * w
                    green += g * a * w
                    blue += b * a * w
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(red / alpha), round(green / alpha), round(blue / alpha),
                            round(alpha / weight)))
        out.append(row)
    return out


def enlarge(rows, size):
    """A size x size copy of square RGBA rows, larger than they are: each target
    pixel takes the source pixel under its centre, so no colour is mixed."""
    source = len(rows)
    return [[rows[(2 * y + 1) * source // (2 * size)][(2 * x + 1) * source // (2 * size)]
             for x in range(size)] for y in range(size)]


def svg_text(pixels):
    """The drawing as SVG: one rectangle per run of same-coloured pixels in a
    row, edges kept crisp at every scale."""
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
             'viewBox="0 0 %d %d" shape-rendering="crispEdges">\n' % (SIZE, SIZE, SIZE, SIZE)]
    for y, row in enumerate(pixels):
        x = 0
        while x < SIZE:
            colour = row[x]
            end = x
            while end < SIZE and row[end] == colour:
                end += 1
            if colour is not TRANSPARENT:
                parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>\n'
                             % ((x, y, end - x) + PALETTE[colour]))
            x = end
    parts.append('</svg>\n')
    return "".join(parts)


def png_bytes(rows):
    """An 8-bit RGBA PNG of square rows of (red, green, blue, alpha)."""
    size = len(rows)
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    output = None
    preview = None
    sized = []  # (size, file) of each --png-at
    scalable = None
    args = list(argv[1:])
    while args:
        arg = args.pop(0)
        if arg == "--png":
            preview = args.pop(0)
        elif arg == "--png-at":
            size = int(args.pop(0))
            if not 1 <= size <= 512:
                sys.exit("make_icon.py: --png-at takes a size from 1 to 512")
            sized.append((size, args.pop(0)))
        elif arg == "--svg":
            scalable = args.pop(0)
        else:
            output = arg
    if output is None and not sized and scalable is None:
        output = "resources/seekpad.ico"
    pixels = draw()
    rows = rgba_rows(pixels)
    if output:
        with open(output, "wb") as f:
            f.write(ico_bytes(pixels))
    if preview:
        with open(preview, "wb") as f:
            f.write(png_bytes(rows))
    for size, name in sized:
        with open(name, "wb") as f:
            f.write(png_bytes(enlarge(rows, size) if size > SIZE else resample(rows, size)))
    if scalable:
        with open(scalable, "w", encoding="ascii") as f:
            f.write(svg_text(pixels))


if __name__ == "__main__":
    main(sys.argv)
