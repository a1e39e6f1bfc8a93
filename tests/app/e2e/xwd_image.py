#!/usr/bin/env python3
"""Reads the screenshots of the end-to-end tests and answers questions on
their pixels, so that a test checks what was drawn instead of keeping a
picture for the eye. Standard library only.

A screenshot is an xwd file: the X server's own framebuffer (Xvfb's
-fbdir file, what the screen shows) or a window cut out of it. Rectangles
are X Y W H in the picture's pixels, clipped to the picture.

    xwd_image.py cut SCREEN.xwd X Y W H OUT.xwd
        writes the rectangle of the screen as a picture of its own.
    xwd_image.py png SHOT.xwd OUT.png
        writes the picture as a PNG (kept beside the test as its evidence).
    xwd_image.py size SHOT.xwd
        prints the picture's width and height.
    xwd_image.py count SHOT.xwd X Y W H R G B TOLERANCE
        prints how many pixels of the rectangle are within TOLERANCE of the
        colour on every channel.
    xwd_image.py distinct SHOT.xwd X Y W H
        prints how many distinct colours the rectangle holds.
    xwd_image.py bright SHOT.xwd X Y W H LEVEL
        prints how many pixels of the rectangle have every channel >= LEVEL.
    xwd_image.py black SHOT.xwd X Y W H
        prints how many pixels of the rectangle are pure black.
    xwd_image.py text SHOT.xwd X Y W H [MIN_PIXELS]
        exits 0 when the rectangle holds drawn text: at least MIN_PIXELS
        (default 12) pixels that stand out from the rectangle's most common
        colour (its background) by a luminance step of at least 80, spread
        over at least 8 columns and 4 rows.

Only true colour is read (a ZPixmap of 24 or 32 bits per pixel with one
byte per channel, in either byte order), which is what Xvfb and xwd write.
"""

import collections
import struct
import sys
import zlib


class XwdError(Exception):
    pass


class Picture:
    """Pixels as rows of packed R, G, B bytes."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def rect(self, x, y, w, h):
        """The clipped rectangle's pixels, (r, g, b) row after row."""
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        for row in self.rows[y0:y1] if x1 > x0 else []:
            part = row[3 * x0:3 * x1]
            yield from zip(part[0::3], part[1::3], part[2::3])

    def cut(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            raise XwdError(f"the rectangle lies outside the {self.width} x {self.height} picture")
        return Picture(x1 - x0, y1 - y0, [row[3 * x0:3 * x1] for row in self.rows[y0:y1]])


def channel_byte(mask, step, little, path):
    shift = (mask & -mask).bit_length() - 1
    if mask == 0 or shift % 8 != 0 or mask >> shift != 0xFF or shift // 8 >= step:
        raise XwdError(f"{path}: a colour mask of {mask:#x} is not one byte of the pixel")
    return shift // 8 if little else step - 1 - shift // 8


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 100:
        raise XwdError(f"{path}: too short for an xwd header")
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format = fields[0], fields[1], fields[2]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if version != 7 or pixmap_format != 2:
        raise XwdError(f"{path}: not a version 7 ZPixmap xwd file")
    if bits_per_pixel not in (24, 32):
        raise XwdError(f"{path}: {bits_per_pixel} bits per pixel, only true colour is read")
    step = bits_per_pixel // 8
    offset = header_size + 12 * ncolors
    if offset + bytes_per_line * height > len(data) or bytes_per_line < width * step:
        raise XwdError(f"{path}: truncated image data")
    at = [channel_byte(mask, step, byte_order == 0, path) for mask in masks]
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line:offset + y * bytes_per_line + width * step]
        row = bytearray(3 * width)
        for c in range(3):
            row[c::3] = line[at[c]::step]
        rows.append(bytes(row))
    return Picture(width, height, rows)


def write_xwd(picture, path):
    """A 32-bit, least significant byte first ZPixmap without colours."""
    name = b"loftan\x00"
    header_size = 100 + len(name)
    bytes_per_line = 4 * picture.width
    fields = (header_size, 7, 2, 24, picture.width, picture.height, 0, 0, 32, 0, 32, 32, bytes_per_line, 4,
              0xFF0000, 0xFF00, 0xFF, 8, 256, 0, picture.width, picture.height, 0, 0, 0)
    body = bytearray(bytes_per_line * picture.height)
    for y, row in enumerate(picture.rows):
        start = y * bytes_per_line
        for c in range(3):
            body[start + 2 - c:start + bytes_per_line:4] = row[c::3]
    with open(path, "wb") as f:
        f.write(struct.pack(">25I", *fields) + name + bytes(body))


def write_png(picture, path):
    raw = b"".join(b"\x00" + row for row in picture.rows)

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) +
                chunk(b"IEND", b""))


def luminance(p):
    return (p[0] * 299 + p[1] * 587 + p[2] * 114) // 1000


def has_text(picture, x, y, w, h, min_pixels):
    area = picture.cut(x, y, w, h)
    colours = collections.Counter(area.rect(0, 0, area.width, area.height))
    background = colours.most_common(1)[0][0]
    back = luminance(background)
    columns, rows, count = set(), set(), 0
    for j, row in enumerate(area.rows):
        for i, p in enumerate(zip(row[0::3], row[1::3], row[2::3])):
            if abs(luminance(p) - back) >= 80:
                count += 1
                columns.add(i)
                rows.add(j)
    print(f"{count} text pixels over {len(columns)} columns and {len(rows)} rows on background "
          f"#{background[0]:02x}{background[1]:02x}{background[2]:02x}")
    return count >= min_pixels and len(columns) >= 8 and len(rows) >= 4


def close_to(colour, tolerance):
    return lambda p: max(abs(p[0] - colour[0]), abs(p[1] - colour[1]), abs(p[2] - colour[2])) <= tolerance


# Each counting question: the number of its arguments after the rectangle
# and the test a pixel passes, made from those arguments.
COUNTS = {
    "count": (4, lambda a: close_to(a[:3], a[3])),
    "bright": (1, lambda a: lambda p: min(p) >= a[0]),
    "black": (0, lambda a: lambda p: p == (0, 0, 0)),
}


def run(argv):
    command, path, args = argv[1], argv[2], argv[3:]
    if command in ("cut", "png") and len(args) == (5 if command == "cut" else 1):
        picture = read_xwd(path)
        if command == "cut":
            write_xwd(picture.cut(*(int(v) for v in args[:4])), args[4])
        else:
            write_png(picture, args[0])
        return 0
    numbers = [int(v) for v in args]
    if command == "size" and not numbers:
        picture = read_xwd(path)
        print(picture.width, picture.height)
        return 0
    if command == "distinct" and len(numbers) == 4:
        print(len(set(read_xwd(path).rect(*numbers))))
        return 0
    if command in COUNTS and len(numbers) == 4 + COUNTS[command][0]:
        passes = COUNTS[command][1](numbers[4:])
        print(sum(1 for p in read_xwd(path).rect(*numbers[:4]) if passes(p)))
        return 0
    if command == "text" and len(numbers) in (4, 5):
        min_pixels = numbers[4] if len(numbers) == 5 else 12
        return 0 if has_text(read_xwd(path), *numbers[:4], min_pixels) else 1
    print(__doc__, file=sys.stderr)
    return 2


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        return run(argv)
    except (OSError, XwdError, ValueError) as error:
        print(f"xwd_image.py: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
