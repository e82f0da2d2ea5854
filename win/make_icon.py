#!/usr/bin/env python3
"""Packs the host build's PNG icons into one Windows icon file, each size stored as PNG (which
Windows reads in icons since Vista).

Usage: make_icon.py OUT.ico IN.png..."""
import struct
import sys


def png_size(data):
    width, height = struct.unpack(">II", data[16:24])
    return width, height


def main(out_path, png_paths):
    images = [open(path, "rb").read() for path in png_paths]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for data in images:
        width, height = png_size(data)
        # 256 is written as 0 in the one-byte fields.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out_path, "wb") as out:
        out.write(header + entries + b"".join(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
