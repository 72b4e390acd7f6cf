#!/usr/bin/env python3
"""Writes the small images of the module and of the controls tests (run again after a change):
resources/help.bmp          the help button's glyph: 16 x 16, 24 bpp, on light grey 192
controls/tests/help32.bmp   the same glyph as a 32 bpp premultiplied-alpha bitmap
controls/tests/picture.png  24 x 10 RGBA: left half opaque red, right half half-transparent blue
resources/glyphs/1005.png   the grid's show-latest-row toggle: an arrow down onto a bar, 16 x 16 RGBA

resources/glyphs/N.png, N.svg  the trace plot's control-bar and zoom glyphs, drawn from the same
                            shapes (strokes and filled polygons) as RGBA PNG and as SVG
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



# The trace plot's glyphs: a list of shapes each, in design pixels.
#   ("line", [(x, y), ...], width, colour)   a stroked polyline
#   ("fill", [(x, y), ...], colour)           a filled polygon
INK = (0x20, 0x50, 0x90)
TRACE = (0x20, 0x80, 0x40)
SECOND = (0xD0, 0x40, 0x30)

def seg_distance(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5

def inside(px, py, points):
    hit = False
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit

def raster(w, h, shapes):
    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        colour = None
        for shape in shapes:
            if shape[0] == "line":
                _, points, width, c = shape
                if any(seg_distance(cx, cy, a, b) <= width / 2 for a, b in zip(points, points[1:])):
                    colour = c
            elif inside(cx, cy, shape[1]):
                colour = shape[2]
        return colour + (255,) if colour else (0, 0, 0, 0)
    return png(w, h, pixel)

def svg(w, h, shapes):
    body = ""
    for shape in shapes:
        pts = " ".join("%g,%g" % p for p in shape[1])
        if shape[0] == "line":
            body += ('<polyline points="%s" fill="none" stroke="#%02X%02X%02X" stroke-width="%g" '
                     'stroke-linecap="square"/>' % ((pts,) + shape[3] + (shape[2],)))
        else:
            body += '<polygon points="%s" fill="#%02X%02X%02X"/>' % ((pts,) + shape[2])
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>'
            % (w, h, w, h, body)).encode()

def arrow(tip_x, y, direction):  # a filled arrow head pointing left (-1) or right (1)
    return ("fill", [(tip_x, y), (tip_x - 4 * direction, y - 4), (tip_x - 4 * direction, y + 4)], INK)

GLYPHS = {
    # The document's data: a page with a trace on it.
    106: (18, 16, [("line", [(3.5, 1.5), (11.5, 1.5), (14.5, 4.5), (14.5, 14.5), (3.5, 14.5), (3.5, 1.5)], 1, INK),
                   ("line", [(5, 10), (7, 10), (8.5, 5), (10, 12), (11, 9), (13, 9)], 1.2, TRACE)]),
    # Start sampling: a play triangle.
    107: (18, 16, [("fill", [(5, 2), (14, 8), (5, 14)], TRACE)]),
    # Pause sampling: two bars.
    108: (18, 16, [("fill", [(5, 3), (8, 3), (8, 13), (5, 13)], INK),
                   ("fill", [(10, 3), (13, 3), (13, 13), (10, 13)], INK)]),
    # Stack the traces: one above the other.
    209: (18, 16, [("line", [(2, 5), (6, 5), (8, 2), (10, 7), (12, 5), (16, 5)], 1.2, TRACE),
                   ("line", [(2, 12), (6, 12), (8, 9), (10, 14), (12, 12), (16, 12)], 1.2, SECOND)]),
    # Overlay the traces: both across the middle.
    210: (18, 16, [("line", [(2, 8), (6, 8), (8, 3), (10, 12), (12, 8), (16, 8)], 1.2, TRACE),
                   ("line", [(2, 9), (5, 9), (8, 6), (11, 11), (13, 9), (16, 9)], 1.2, SECOND)]),
    # The source trace only.
    211: (18, 16, [("line", [(2, 9), (6, 9), (8, 3), (10, 13), (12, 9), (16, 9)], 1.4, TRACE)]),
    # Expand: arrows apart from a centre line.
    103: (18, 16, [("line", [(9, 3), (9, 13)], 1, INK), ("line", [(11, 8), (15, 8)], 1.5, INK), arrow(17, 8, 1),
                   ("line", [(3, 8), (7, 8)], 1.5, INK), arrow(1, 8, -1)]),
    # Compress: arrows towards a centre line.
    109: (18, 16, [("line", [(9, 3), (9, 13)], 1, INK), ("line", [(1, 8), (4, 8)], 1.5, INK), arrow(8, 8, 1),
                   ("line", [(14, 8), (17, 8)], 1.5, INK), arrow(10, 8, -1)]),
    # Horizontal auto-scale: a double arrow between two walls.
    213: (16, 16, [("line", [(1.5, 3), (1.5, 13)], 1, INK), ("line", [(14.5, 3), (14.5, 13)], 1, INK),
                   ("line", [(6, 8), (10, 8)], 1.5, INK), arrow(3, 8, -1), arrow(13, 8, 1)]),
    # Show the latest data: an arrow to the right end.
    2149: (16, 16, [("line", [(2, 8), (8, 8)], 2, INK), ("fill", [(12, 8), (7, 3), (7, 13)], INK),
                    ("line", [(13.5, 2), (13.5, 14)], 2, SECOND)]),
}

for number, (w, h, shapes) in GLYPHS.items():
    write("resources/glyphs/%d.png" % number, raster(w, h, shapes))
    write("resources/glyphs/%d.svg" % number, svg(w, h, shapes))
