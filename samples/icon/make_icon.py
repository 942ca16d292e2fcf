#!/usr/bin/env python3
"""Writes the window icon of the sample content, a 64x64 RGBA PNG: a 3x3
board of the game's block colours on its dark tile. The PNG is committed
(samples/content/shipped/info/icon.png); to remake it run
    python3 samples/icon/make_icon.py samples/content/shipped/info/icon.png
"""
import struct
import sys
import zlib

SIZE = 64
MARGIN = 4
TILE = (26, 31, 46, 255)
COLOURS = [(217, 64, 64), (64, 191, 89), (230, 191, 51), (64, 115, 230), (191, 89, 217),
           (51, 191, 204), (255, 128, 115), (128, 166, 255), (230, 230, 230)]


def pixel(x, y):
    cell = (SIZE - 2 * MARGIN) // 3
    cx, cy = (x - MARGIN) // cell, (y - MARGIN) // cell
    inside = 0 <= cx < 3 and 0 <= cy < 3 and (x - MARGIN) % cell > 2 and (y - MARGIN) % cell > 2
    return COLOURS[cy * 3 + cx] + (255,) if inside else TILE


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def main(path):
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    with open(path, 'wb') as out:
        out.write(png)


if __name__ == '__main__':
    main(sys.argv[1])
