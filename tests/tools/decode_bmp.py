#!/usr/bin/env python3
"""Decodes the BMP files an encoder test wrote, with nothing but the
standard library, and checks them against the pictures they came from.

For every NAME_WxH.bgrx in the folder (the source pixels, B, G, R, X, rows
top-down) the file NAME_WxH.bmp must exist and decode to the same pixels.
Exits 0 when all match, 1 with a reason otherwise."""

import os
import re
import struct
import sys


class Bad(Exception):
    pass


def decode_bmp(data):
    """Returns (width, height, BGR bytes top-down)."""
    if data[:2] != b"BM":
        raise Bad("no BM signature")
    size, reserved, offset = struct.unpack("<III", data[2:14])
    if reserved != 0:
        raise Bad("reserved field is not zero")
    if size != len(data):
        raise Bad("file size field %d, file %d" % (size, len(data)))
    header, width, height, planes, bits, compression, image_size = struct.unpack("<IiiHHII", data[14:38])
    if header != 40 or planes != 1 or bits != 24 or compression != 0:
        raise Bad("not a plain 24-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    if image_size != stride * abs(height) or offset + image_size != len(data):
        raise Bad("pixel data size is wrong")
    rows = []
    for r in range(abs(height)):
        line = data[offset + r * stride:offset + (r + 1) * stride]
        if any(line[width * 3:]):
            raise Bad("fill bytes are not zero")
        rows.append(line[:width * 3])
    if height > 0:
        rows.reverse()
    return width, abs(height), b"".join(rows)


def main(folder):
    names = sorted(f for f in os.listdir(folder) if f.endswith(".bgrx"))
    if not names:
        print("no pictures in", folder)
        return 1
    for name in names:
        m = re.search(r"_(\d+)x(\d+)\.bgrx$", name)
        if not m:
            print("cannot read the size from", name)
            return 1
        width, height = int(m.group(1)), int(m.group(2))
        with open(os.path.join(folder, name), "rb") as f:
            bgrx = f.read()
        if len(bgrx) != width * height * 4:
            print(name, "has", len(bgrx), "bytes")
            return 1
        want_bgr = bytearray(width * height * 3)
        want_bgr[0::3], want_bgr[1::3], want_bgr[2::3] = bgrx[0::4], bgrx[1::4], bgrx[2::4]
        stem = name[:-len(".bgrx")]
        for ext, decode, want in (("bmp", decode_bmp, want_bgr),):
            path = os.path.join(folder, stem + "." + ext)
            try:
                with open(path, "rb") as f:
                    got_w, got_h, pixels = decode(f.read())
                if (got_w, got_h) != (width, height):
                    raise Bad("size %dx%d" % (got_w, got_h))
                if pixels != bytes(want):
                    first = next(i for i in range(len(want)) if pixels[i] != want[i])
                    raise Bad("pixels differ from byte %d" % first)
            except (Bad, OSError, struct.error) as e:
                print("%s.%s: %s" % (stem, ext, e))
                return 1
    print("decoded %d BMP files" % len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
