#!/usr/bin/env python3
"""Reads the screenshots the end-to-end tests take with xwd (true-colour
windows of Xvfb, 24 or 32 bits per pixel) and answers questions on their
pixels, so that a test checks what was drawn instead of keeping a picture
for the eye. Standard library only.

  xwd_pixels.py png SHOT.xwd OUT.png
      writes the screenshot as a PNG file (to look at a failure).
  xwd_pixels.py count SHOT.xwd X Y W H R G B TOLERANCE
      prints how many pixels of the rectangle are within TOLERANCE of the
      colour on every channel.
  xwd_pixels.py distinct SHOT.xwd X Y W H
      prints how many distinct colours the rectangle holds.
  xwd_pixels.py bright SHOT.xwd X Y W H LEVEL
      prints how many pixels of the rectangle have every channel >= LEVEL.
"""

import struct
import sys
import zlib


class Shot:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        fields = struct.unpack(">25I", data[:100])
        header_size = fields[0]
        self.width, self.height = fields[4], fields[5]
        byte_order = fields[7]
        bits_per_pixel = fields[11]
        self.bytes_per_line = fields[12]
        self.masks = fields[14:17]
        ncolors = fields[19]
        if bits_per_pixel not in (24, 32):
            raise SystemExit("%s: %d bits per pixel, only true colour is read" % (path, bits_per_pixel))
        self.step = bits_per_pixel // 8
        self.little = byte_order == 0
        self.pixels = data[header_size + 12 * ncolors:]
        need = self.bytes_per_line * self.height
        if len(self.pixels) < need:
            raise SystemExit("%s: cut short (%d of %d image bytes)" % (path, len(self.pixels), need))
        self.shifts = [(m & -m).bit_length() - 1 for m in self.masks]

    def rgb(self, x, y):
        at = y * self.bytes_per_line + x * self.step
        raw = self.pixels[at:at + self.step]
        value = int.from_bytes(raw, "little" if self.little else "big")
        return tuple((value & m) >> s for m, s in zip(self.masks, self.shifts))

    def rect(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        for j in range(y0, y1):
            for i in range(x0, x1):
                yield self.rgb(i, j)


def write_png(shot, out):
    rows = bytearray()
    for y in range(shot.height):
        rows.append(0)
        for x in range(shot.width):
            rows.extend(shot.rgb(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", shot.width, shot.height, 8, 2, 0, 0, 0)
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows)))
                + chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    command, shot = argv[1], Shot(argv[2])
    numbers = [int(v) for v in argv[3:] if command != "png"]
    if command == "png":
        write_png(shot, argv[3])
    elif command == "count":
        x, y, w, h, r, g, b, tol = numbers
        print(sum(1 for p in shot.rect(x, y, w, h) if max(abs(p[0] - r), abs(p[1] - g), abs(p[2] - b)) <= tol))
    elif command == "distinct":
        print(len(set(shot.rect(*numbers))))
    elif command == "bright":
        x, y, w, h, level = numbers
        print(sum(1 for p in shot.rect(x, y, w, h) if min(p) >= level))
    elif command == "size":
        print(shot.width, shot.height)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
