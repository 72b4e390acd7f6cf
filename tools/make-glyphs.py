#!/usr/bin/env python3
"""Writes the small images of the module and of the controls tests (run again after a change):
resources/help.bmp          the help button's glyph: 16 x 16, 24 bpp, on light grey 192
controls/tests/help32.bmp   the same glyph as a 32 bpp premultiplied-alpha bitmap
controls/tests/picture.png  24 x 10 RGBA: left half opaque red, right half half-transparent blue
resources/glyphs/1005.png   the grid's show-latest-row toggle: an arrow down onto a bar, 16 x 16 RGBA
"""
import os, struct, zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GREY = (192, 192, 192)
QUESTION = [
    "................",
    ".....######.....",
    "...##########...",
    "..###......###..",
    "..##........##..",
    "............##..",
    "...........###..",
    ".........####...",
    ".......####.....",
    "......###.......",
    "......##........",
    "......##........",
    "................",
    "......##........",
    "......##........",
    "................",
]

# The arrow of the toggle: "#" opaque dark blue on a transparent ground.
LATEST_ROW = [
    "................",
    "......####......",
    "......####......",
    "......####......",
    "......####......",
    "......####......",
    "..############..",
    "...##########...",
    "....########....",
    ".....######.....",
    "......####......",
    ".......##.......",
    "................",
    "..############..",
    "..############..",
    "................",
]

def latest_row_pixel(x, y):
    c = LATEST_ROW[y][x]
    if c == "#":
        return (20, 60, 150, 255)
    return (0, 0, 0, 0)

def glyph_rgb():
    rows = []
    for line in QUESTION:
        rows.append([(0, 90, 200) if c == "#" else GREY for c in line])
    return rows

def bmp(rows, bpp):
    h, w = len(rows), len(rows[0])
    stride = (w * bpp // 8 + 3) & ~3
    data = b""
    for row in reversed(rows):  # bottom-up
        line = b""
        for (r, g, b) in row:
            line += bytes((b, g, r)) + (b"\xff" if bpp == 32 else b"")
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + header + data

def png(w, h, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def write(path, data):
    with open(os.path.join(ROOT, path), "wb") as f:
        f.write(data)

write("resources/help.bmp", bmp(glyph_rgb(), 24))
write("controls/tests/help32.bmp", bmp(glyph_rgb(), 32))
write("controls/tests/picture.png", png(24, 10, lambda x, y: (255, 0, 0, 255) if x < 12 else (0, 0, 255, 128)))
write("resources/glyphs/1005.png", png(16, 16, latest_row_pixel))
