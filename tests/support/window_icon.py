#!/usr/bin/env python3
"""Tells whether a window shows the program's icon: compares the images of
its _NET_WM_ICON property (as `xprop -notype 32c _NET_WM_ICON` prints it)
with PNG images of the icon, each with the window's image of the same size.
Prints each size the window has and how far it is from the PNG of that size
(the mean difference of the colour and alpha channels, 0 to 255, colours
weighted by their alpha); succeeds when one of them is within LIMIT.

Usage: window_icon.py XPROP_OUTPUT LIMIT IMAGE.png...
"""
import re
import struct
import sys
import zlib


def read_png(path):
    """Width, height and RGBA rows of an 8-bit, non-interlaced RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("window_icon.py: %s is not a PNG image" % path)
    offset, idat = 8, b""
    while offset < len(data):
        length, kind = struct.unpack_from(">I4s", data, offset)
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise SystemExit("window_icon.py: %s is not 8-bit RGB(A), non-interlaced" % path)
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        pixels = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            pixels.append(tuple(px) if channels == 4 else tuple(px) + (255,))
        rows.append(pixels)
        previous = line
    return width, height, rows


def window_images(text):
    """The (width, height, ARGB values) of each image of _NET_WM_ICON."""
    if "=" not in text:
        raise SystemExit("window_icon.py: the window has no icon: %s" % text.strip())
    values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])]
    images = []
    while len(values) >= 2:
        width, height = values[0], values[1]
        images.append((width, height, values[2:2 + width * height]))
        values = values[2 + width * height:]
    return images


def distance(argb, rows):
    total = 0
    for i, value in enumerate(argb):
        a, r, g, b = value >> 24 & 255, value >> 16 & 255, value >> 8 & 255, value & 255
        pr, pg, pb, pa = rows[i // len(rows[0])][i % len(rows[0])]
        total += abs(a - pa)
        for mine, theirs in ((r, pr), (g, pg), (b, pb)):
            total += abs(mine * a - theirs * pa) / 255
    return total / (4 * len(argb))


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    with open(sys.argv[1]) as f:
        images = window_images(f.read())
    limit = float(sys.argv[2])
    pngs = {}
    for path in sys.argv[3:]:
        width, height, rows = read_png(path)
        pngs[(width, height)] = rows
    matched = False
    for width, height, argb in images:
        rows = pngs.get((width, height))
        if rows is None:
            print("%dx%d: no image of that size to compare" % (width, height))
            continue
        far = distance(argb, rows)
        print("%dx%d: %.1f from the program's icon" % (width, height, far))
        matched = matched or far <= limit
    sys.exit(0 if matched else 1)


if __name__ == "__main__":
    main()
