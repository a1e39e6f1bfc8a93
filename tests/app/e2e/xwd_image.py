#!/usr/bin/python3
"""Reads the screenshots the end-to-end tests take with xwd and checks them
by their pixels.

    xwd_image.py png SHOT.xwd OUT.png
        writes the picture as a PNG (kept beside the test as its evidence).
    xwd_image.py text SHOT.xwd X0 Y0 X1 Y1 [MIN_PIXELS]
        exits 0 when the rectangle [X0, X1) x [Y0, Y1) holds drawn text:
        at least MIN_PIXELS (default 12) pixels that stand out from the
        rectangle's most common colour (its background) by a luminance step
        of at least 80, spread over at least 8 columns and 4 rows.
    xwd_image.py black SHOT.xwd X0 Y0 X1 Y1
        prints the number of pure black pixels in the rectangle.

Only what Xvfb writes is read: a ZPixmap of 24 or 32 bits per pixel with
byte masks, in either byte order.
"""

import struct
import sys
import zlib

import numpy as np


class XwdError(Exception):
    pass


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 100:
        raise XwdError(f"{path}: too short for an xwd header")
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format = fields[0], fields[1], fields[2]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if version != 7 or pixmap_format != 2:
        raise XwdError(f"{path}: not a version 7 ZPixmap xwd file")
    if bits_per_pixel not in (24, 32):
        raise XwdError(f"{path}: {bits_per_pixel} bits per pixel")
    offset = header_size + 12 * ncolors
    end = offset + bytes_per_line * height
    if end > len(data) or bytes_per_line * 8 < width * bits_per_pixel:
        raise XwdError(f"{path}: truncated image data")
    step = bits_per_pixel // 8
    rows = np.frombuffer(data[offset:end], dtype=np.uint8).reshape(height, bytes_per_line)
    pixels = rows[:, : width * step].reshape(height, width, step).astype(np.uint32)
    if byte_order == 0:
        value = sum(pixels[:, :, i] << (8 * i) for i in range(step))
    else:
        value = sum(pixels[:, :, i] << (8 * (step - 1 - i)) for i in range(step))

    def channel(mask):
        if mask == 0:
            raise XwdError(f"{path}: a colour mask is empty")
        shift = (mask & -mask).bit_length() - 1
        return ((value & mask) >> shift).astype(np.uint8)

    return np.dstack([channel(red_mask), channel(green_mask), channel(blue_mask)])


def write_png(image, path):
    height, width, _ = image.shape
    raw = b"".join(b"\x00" + image[y].tobytes() for y in range(height))

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def region(image, x0, y0, x1, y1):
    height, width, _ = image.shape
    x0, x1 = max(0, x0), min(width, x1)
    y0, y1 = max(0, y0), min(height, y1)
    if x1 <= x0 or y1 <= y0:
        raise XwdError(f"the rectangle lies outside the {width} x {height} picture")
    return image[y0:y1, x0:x1]


def has_text(area, min_pixels):
    luminance = area.astype(np.int32) @ np.array([299, 587, 114]) // 1000
    packed = (area[:, :, 0].astype(np.uint32) << 16) | (area[:, :, 1].astype(np.uint32) << 8) | area[:, :, 2]
    colours, counts = np.unique(packed, return_counts=True)
    background = colours[np.argmax(counts)]
    back = (background >> 16) * 299 // 1000 + ((background >> 8) & 255) * 587 // 1000 + (background & 255) * 114 // 1000
    ink = np.abs(luminance - int(back)) >= 80
    ys, xs = np.nonzero(ink)
    count = int(ink.sum())
    columns = len(np.unique(xs)) if count else 0
    rows = len(np.unique(ys)) if count else 0
    print(f"{count} text pixels over {columns} columns and {rows} rows on background #{int(background):06x}")
    return count >= min_pixels and columns >= 8 and rows >= 4


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, path = argv[1], argv[2]
    try:
        image = read_xwd(path)
        if command == "png" and len(argv) == 4:
            write_png(image, argv[3])
            return 0
        if command in ("text", "black") and len(argv) >= 7:
            x0, y0, x1, y1 = (int(v) for v in argv[3:7])
            area = region(image, x0, y0, x1, y1)
            if command == "black":
                print(int(np.all(area == 0, axis=2).sum()))
                return 0
            return 0 if has_text(area, int(argv[7]) if len(argv) > 7 else 12) else 1
    except (OSError, XwdError, ValueError) as error:
        print(f"xwd_image.py: {error}", file=sys.stderr)
        return 2
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
