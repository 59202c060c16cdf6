#!/usr/bin/env python3
"""Draws the application icon (a rounded violet square with a white Z) at the sizes the
platforms want, and packs the .ico and .icns files. Run it again after changing the artwork."""
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def pixel(x, y, n):
    """Colour of one pixel of an n×n icon, supersampled 4×4 for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(4):
        for sx in range(4):
            u = (x + (sx + 0.5) / 4) / n
            v = (y + (sy + 0.5) / 4) / n
            r = 0.22  # corner radius
            cx = min(max(u, r), 1 - r)
            cy = min(max(v, r), 1 - r)
            inside = (u - cx) ** 2 + (v - cy) ** 2 <= r * r and 0.04 <= u <= 0.96 and 0.04 <= v <= 0.96
            if not inside:
                continue
            # The Z: top bar, bottom bar, and the diagonal between them.
            top = 0.27 <= v <= 0.37 and 0.28 <= u <= 0.72
            bottom = 0.63 <= v <= 0.73 and 0.28 <= u <= 0.72
            diagonal = 0.33 <= v <= 0.67 and abs((u - 0.28) - (0.72 - 0.28) * (0.67 - v) / 0.34) <= 0.065
            if top or bottom or diagonal:
                colour = (255, 255, 255)
            else:
                t = (u + v) / 2
                colour = (int(108 + 40 * t), int(72 - 30 * t), int(230 - 20 * t))
            acc[0] += colour[0]
            acc[1] += colour[1]
            acc[2] += colour[2]
            acc[3] += 255
    if acc[3] == 0:
        return (0, 0, 0, 0)
    k = acc[3] / 255
    return (round(acc[0] / k), round(acc[1] / k), round(acc[2] / k), round(acc[3] / 16))


def png(n):
    rows = b''.join(b'\x00' + bytes(c for x in range(n) for c in pixel(x, y, n)) for y in range(n))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    header = struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')


def main():
    images = {n: png(n) for n in (32, 128, 256)}
    (HERE / '32x32.png').write_bytes(images[32])
    (HERE / '128x128.png').write_bytes(images[128])
    (HERE / '128x128@2x.png').write_bytes(images[256])
    # .ico with PNG images inside.
    entries = [(32, images[32]), (128, images[128]), (256, images[256])]
    offset = 6 + 16 * len(entries)
    ico = struct.pack('<HHH', 0, 1, len(entries))
    for n, data in entries:
        ico += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    (HERE / 'icon.ico').write_bytes(ico + b''.join(d for _, d in entries))
    # .icns with PNG images: ic07 is 128×128, ic08 256×256.
    body = b''.join(kind + struct.pack('>I', len(d) + 8) + d for kind, d in ((b'ic07', images[128]), (b'ic08', images[256])))
    (HERE / 'icon.icns').write_bytes(b'icns' + struct.pack('>I', len(body) + 8) + body)


if __name__ == '__main__':
    main()
