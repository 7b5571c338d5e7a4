#!/usr/bin/env python3
"""Reads the screen of an Xvfb started with -fbdir (an XWD image of 24- or
32-bit TrueColor pixels) and writes it as a PNG, or answers questions about
its colours.

  xvfb_shot.py png SCREEN OUT.png
  xvfb_shot.py count SCREEN RRGGBB [RRGGBB ...]   pixels of each colour, in order
  xvfb_shot.py share SCREEN                       the most common colour and its share
"""
import struct
import sys
import zlib
from collections import Counter


def read_screen(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = struct.unpack('>25I', data[:100])
    header_size, version, _fmt, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if version != 7 or bits_per_pixel != 32:
        raise SystemExit(f'{path}: not a 32-bit XWD screen (version {version}, {bits_per_pixel} bits)')
    start = header_size + 12 * ncolors
    order = '<' if byte_order == 0 else '>'
    shifts = [(m & -m).bit_length() - 1 for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
        pixels = struct.unpack(f'{order}{width}I', line)
        rows.append([tuple((p >> s) & 0xFF for s in shifts) for p in pixels])
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 6)))
        f.write(chunk(b'IEND', b''))


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    what, screen = argv[1], argv[2]
    width, height, rows = read_screen(screen)
    if what == 'png' and len(argv) == 4:
        write_png(argv[3], width, height, rows)
    elif what == 'count' and len(argv) > 3:
        seen = Counter(px for row in rows for px in row)
        wanted = [tuple(int(c[i:i + 2], 16) for i in (0, 2, 4)) for c in argv[3:]]
        print(' '.join(str(seen[w]) for w in wanted))
    elif what == 'share':
        seen = Counter(px for row in rows for px in row)
        colour, n = seen.most_common(1)[0]
        print('%02x%02x%02x %.3f' % (*colour, n / (width * height)))
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
