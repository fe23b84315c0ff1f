#!/usr/bin/python3
"""Draws the program's pictures into resources/img/ (run it again after a change).

Everything is drawn here from rectangles, circles, bands and a 5x7 pixel font and
written as PNG (zlib) or ICO (32-bit DIB entries), so the pictures need no image
library and are our own work: the language flags, the icon, the API-key guide
picture and the three search buttons.
"""

import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "img")

FONT = {
    "A": ".###.#...##...#######...##...##...#", "B": "####.#...##...#####.#...##...#####.",
    "C": ".#####....#....#....#....#.....####", "D": "####.#...##...##...##...##...#####.",
    "E": "######....#....####.#....#....#####", "F": "######....#....####.#....#....#....",
    "G": ".#####....#....#.####...##...#.###.", "H": "#...##...##...#######...##...##...#",
    "I": "#####..#....#....#....#....#..#####", "J": "..###...#....#....#....##..#..##...",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##.#.##...##...##...#", "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.", "P": "####.#...##...#####.#....#....#....",
    "Q": ".###.#...##...##...##.#.##..#..##.#", "R": "####.#...##...#####.#.#..#..#.#...#",
    "S": ".#####....#.....###.....#....#####.", "T": "#####..#....#....#....#....#....#..",
    "U": "#...##...##...##...##...##...#.###.", "V": "#...##...##...##...##...#.#.#...#..",
    "W": "#...##...##...##.#.##.#.###.###...#", "X": "#...##...#.#.#...#...#.#.#...##...#",
    "Y": "#...##...#.#.#...#....#....#....#..", "Z": "#####....#...#...#...#...#....#####",
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####", "3": "####.....#....#.###.....#....#####.",
    "4": "...#...##..#.#.#..#.#####...#....#.", "5": "######....####.....#....##...#.###.",
    "6": ".###.#....#....####.#...##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "9": ".###.#...##...#.####....#....#.###.",
    "-": "...............#####...............", ">": "#.....#.....#.....#...#...#...#....",
    "*": ".......#..#.#.#.###.#.#.#..#.......", " ": "." * 35,
}


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.px = [list(colour) for _ in range(width * height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y * self.width + x] = list(rgba(colour))

    def where(self, test, colour):
        """Paint every pixel whose centre passes test(x, y)."""
        for y in range(self.height):
            for x in range(self.width):
                if test(x + 0.5, y + 0.5):
                    self.put(x, y, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.where(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def round_rect(self, x0, y0, x1, y1, r, colour):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.where(inside, colour)

    def circle(self, cx, cy, r, colour, inner=0):
        self.where(lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def band(self, ax, ay, bx, by, half, colour):
        """A straight band of half-width `half` along the line through a and b."""
        length = ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5
        self.where(lambda x, y: abs((bx - ax) * (ay - y) - (ax - x) * (by - ay)) / length <= half, colour)

    def darken_edge(self, factor):
        """A one-pixel outline, so that white parts of a flag show on a white window."""
        for y in range(self.height):
            for x in range(self.width):
                if x in (0, self.width - 1) or y in (0, self.height - 1):
                    p = self.px[y * self.width + x]
                    p[:3] = [round(v * factor) for v in p[:3]]

    def text(self, x, y, words, scale, colour):
        for ch in words:
            glyph = FONT[ch]
            for i, bit in enumerate(glyph):
                if bit == "#":
                    gx, gy = x + (i % 5) * scale, y + (i // 5) * scale
                    self.rect(gx, gy, gx + scale, gy + scale, colour)
            x += 6 * scale

    def text_centred(self, cx, cy, words, scale, colour):
        width = (6 * len(words) - 1) * scale
        self.text(round(cx - width / 2), round(cy - 7 * scale / 2), words, scale, colour)

    def png(self):
        rows = b"".join(b"\x00" + bytes(v for p in self.px[y * self.width:(y + 1) * self.width] for v in p)
                        for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))

    def dib(self):
        """The picture as an ICO entry: BITMAPINFOHEADER, BGRA rows bottom-up, AND mask."""
        w, h = self.width, self.height
        header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
        colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for y in reversed(range(h))
                          for p in self.px[y * w:(y + 1) * w])
        stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for y in reversed(range(h)):
            row = bytearray(stride)
            for x in range(w):
                if self.px[y * w + x][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        return header + colour + bytes(mask)


def rgba(colour):
    if isinstance(colour, str):
        colour = colour.lstrip("#")
        return (int(colour[0:2], 16), int(colour[2:4], 16), int(colour[4:6], 16), 255)
    return tuple(colour) if len(colour) == 4 else tuple(colour) + (255,)


def ico(canvases):
    entries, images = b"", b""
    offset = 6 + 16 * len(canvases)
    for c in canvases:
        data = c.dib()
        entries += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return struct.pack("<HHH", 0, 1, len(canvases)) + entries + images


# -- the flags, 32x22 ---------------------------------------------------------

FLAG_W, FLAG_H = 32, 22


def stripes(colours, vertical=False, weights=None):
    c = Canvas(FLAG_W, FLAG_H)
    weights = weights or [1] * len(colours)
    total = sum(weights)
    edge = 0
    for colour, weight in zip(colours, weights):
        start, edge = edge, edge + weight
        if vertical:
            c.rect(FLAG_W * start / total, 0, FLAG_W * edge / total, FLAG_H, colour)
        else:
            c.rect(0, FLAG_H * start / total, FLAG_W, FLAG_H * edge / total, colour)
    return c


def flag_es():
    return stripes(["#AA151B", "#F1BF00", "#AA151B"], weights=[1, 2, 1])


def flag_ca():
    return stripes(["#FCDD09", "#DA121A"] * 4 + ["#FCDD09"])


def flag_gl():
    c = Canvas(FLAG_W, FLAG_H, rgba("#FFFFFF"))
    c.band(0, 0, FLAG_W, FLAG_H, 3.2, "#009FE3")
    return c


def flag_eu():
    c = Canvas(FLAG_W, FLAG_H, rgba("#D52B1E"))
    c.band(0, 0, FLAG_W, FLAG_H, 1.8, "#009B48")
    c.band(0, FLAG_H, FLAG_W, 0, 1.8, "#009B48")
    c.rect(FLAG_W / 2 - 1.6, 0, FLAG_W / 2 + 1.6, FLAG_H, "#FFFFFF")
    c.rect(0, FLAG_H / 2 - 1.6, FLAG_W, FLAG_H / 2 + 1.6, "#FFFFFF")
    return c


def flag_en():
    c = Canvas(FLAG_W, FLAG_H, rgba("#012169"))
    for a, b in (((0, 0), (FLAG_W, FLAG_H)), ((0, FLAG_H), (FLAG_W, 0))):
        c.band(*a, *b, 2.4, "#FFFFFF")
        c.band(*a, *b, 0.9, "#C8102E")
    c.rect(FLAG_W / 2 - 3, 0, FLAG_W / 2 + 3, FLAG_H, "#FFFFFF")
    c.rect(0, FLAG_H / 2 - 3, FLAG_W, FLAG_H / 2 + 3, "#FFFFFF")
    c.rect(FLAG_W / 2 - 1.8, 0, FLAG_W / 2 + 1.8, FLAG_H, "#C8102E")
    c.rect(0, FLAG_H / 2 - 1.8, FLAG_W, FLAG_H / 2 + 1.8, "#C8102E")
    return c


def flag_pt():
    c = stripes(["#006600", "#FF0000"], vertical=True, weights=[2, 3])
    cx, cy = FLAG_W * 2 / 5, FLAG_H / 2
    c.circle(cx, cy, 5.5, "#FFE000", inner=3.8)
    c.circle(cx, cy, 3.8, "#FF0000")
    c.rect(cx - 1.5, cy - 2, cx + 1.5, cy + 2, "#FFFFFF")
    return c


def flag_no():
    c = Canvas(FLAG_W, FLAG_H)

    def part(x, y):
        u, v = x * 22 / FLAG_W, y * 16 / FLAG_H          # the flag's own 22x16 grid
        if 7 <= u < 9 or 7 <= v < 9:
            return "#00205B"
        if 6 <= u < 10 or 6 <= v < 10:
            return "#FFFFFF"
        return "#BA0C2F"
    for y in range(FLAG_H):
        for x in range(FLAG_W):
            c.put(x, y, part(x + 0.5, y + 0.5))
    return c


FLAGS = {
    "es": flag_es, "ca": flag_ca, "gl": flag_gl, "eu": flag_eu, "en": flag_en,
    "fr": lambda: stripes(["#0055A4", "#FFFFFF", "#EF4135"], vertical=True),
    "de": lambda: stripes(["#000000", "#DD0000", "#FFCE00"]),
    "nl": lambda: stripes(["#AE1C28", "#FFFFFF", "#21468B"]),
    "it": lambda: stripes(["#009246", "#FFFFFF", "#CE2B37"], vertical=True),
    "pt": flag_pt, "no": flag_no,
}


# -- the icons and the guide picture -------------------------------------------

def search_icons():
    network = Canvas(48, 48)
    network.round_rect(2, 2, 46, 46, 9, "#0A66C2")
    network.text_centred(24, 25, "IN", 3, "#FFFFFF")

    search = Canvas(48, 48)
    search.circle(24, 24, 22, "#FFFFFF")
    for colour, test in (("#4285F4", lambda x, y: x >= 24 and y >= 24), ("#EA4335", lambda x, y: x < 24 and y < 24),
                         ("#FBBC05", lambda x, y: x < 24 <= y), ("#34A853", lambda x, y: y < 24 <= x)):
        search.where(lambda x, y, t=test: t(x, y) and 17 ** 2 <= (x - 24) ** 2 + (y - 24) ** 2 <= 22 ** 2, colour)
    search.text_centred(24, 24, "G", 3, "#3C4043")

    chat = Canvas(48, 48)
    chat.circle(24, 24, 22, "#25D366")
    chat.circle(24, 24, 18, "#FFFFFF", inner=16)
    chat.text_centred(24, 24, "W", 3, "#FFFFFF")
    return {"linkedin.png": network, "google.png": search, "whatsapp.png": chat}


def app_icon(size):
    c = Canvas(size, size)
    c.circle(size / 2, size / 2, size / 2 - 0.5, "#1E5AA8")
    scale = max(1, size // 16)
    c.text_centred(size / 2, size / 2, "H", scale, "#FFFFFF")
    c.circle(size * 0.78, size * 0.22, size * 0.14, "#2ECC71")
    return c


def guide_picture():
    c = Canvas(400, 200, rgba("#EEF2F7"))
    c.round_rect(16, 14, 384, 186, 10, "#B8C2D0")
    c.round_rect(18, 16, 382, 184, 9, "#FFFFFF")
    c.round_rect(18, 16, 382, 52, 9, "#1E3A5F")
    c.rect(18, 40, 382, 52, "#1E3A5F")
    c.text(34, 23, "API KEY", 3, "#FFFFFF")
    for row, (label, value) in enumerate((("API KEY", "1A2B-3C4D-5E6F"), ("CLIENT SECRET", "************"))):
        y = 70 + row * 46
        c.text(34, y, label, 2, "#1E3A5F")
        c.round_rect(34, y + 18, 270, y + 40, 4, "#8A97A8")
        c.round_rect(35, y + 19, 269, y + 39, 3, "#F7F9FC")
        c.text(42, y + 22, value, 2, "#333333")
    # a key, drawn from a ring, a shaft and two teeth
    c.circle(318, 110, 22, "#F1BF00", inner=10)
    c.rect(336, 104, 372, 116, "#F1BF00")
    c.rect(356, 116, 362, 128, "#F1BF00")
    c.rect(366, 116, 372, 124, "#F1BF00")
    c.text(292, 160, "AJUSTES > API", 1, "#5A6B80")
    return c


def main(out=OUT):
    os.makedirs(out, exist_ok=True)
    pictures = {code + ".png": draw() for code, draw in FLAGS.items()}
    for flag in pictures.values():
        flag.darken_edge(0.7)
    pictures.update(search_icons())
    pictures["api.png"] = guide_picture()
    for name, canvas in pictures.items():
        with open(os.path.join(out, name), "wb") as fh:
            fh.write(canvas.png())
    with open(os.path.join(out, "hola.ico"), "wb") as fh:
        fh.write(ico([app_icon(16), app_icon(32), app_icon(48)]))
    return sorted(pictures) + ["hola.ico"]


if __name__ == "__main__":
    print("\n".join(main(sys.argv[1] if len(sys.argv) > 1 else OUT)))
