#!/usr/bin/env python3
"""Draws the app's icons, icon-192.png and icon-512.png, beside this script.

Run once by hand when the icon changes; the PNG files are committed, so
that the build needs nothing but the page's own tools. The icon: a device's
chip, white on the page's blue, with a blue ">" on it, the mark a parameter
line begins with. Only the standard library: PNG is zlib-compressed rows.
"""
import os
import struct
import zlib

BLUE = (0x0B, 0x5C, 0xAD)
WHITE = (0xFF, 0xFF, 0xFF)


def pixel(x, y, size):
    """The colour of pixel (x, y) of an icon of `size` pixels, by shape."""
    u, v = (x + 0.5) / size, (y + 0.5) / size  # 0 to 1 across the icon
    # The chip: a square in the middle, with four pins on each side.
    body = 0.30 <= u <= 0.70 and 0.30 <= v <= 0.70
    pins = False
    for k in range(4):
        centre = 0.355 + k * 0.097
        across = abs(u - centre) <= 0.025
        along = abs(v - centre) <= 0.025
        pins = pins or (across and (0.20 <= v < 0.30 or 0.70 < v <= 0.80))
        pins = pins or (along and (0.20 <= u < 0.30 or 0.70 < u <= 0.80))
    if not (body or pins):
        return BLUE
    # The ">" on the chip: two strokes meeting at the right.
    if body:
        du, dv = u - 0.43, v - 0.50
        if 0 <= du <= 0.16 and abs(abs(dv) - (0.16 - du)) <= 0.035:
            return BLUE
    return WHITE


def png(size):
    rows = b''.join(b'\x00' + bytes(c for x in range(size) for c in pixel(x, y, size))
                    for y in range(size))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    folder = os.path.dirname(os.path.abspath(__file__))
    for size in (192, 512):
        with open(os.path.join(folder, 'icon-%d.png' % size), 'wb') as out:
            out.write(png(size))
