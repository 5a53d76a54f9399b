#!/usr/bin/env python3
"""Decodes the PNG and BMP files an encoder test wrote, with nothing but the
standard library, and checks them against the pictures they came from.

For every NAME_WxH.bgrx in the folder (the source pixels, B, G, R, X, rows
top-down) the files NAME_WxH.png and NAME_WxH.bmp must exist and decode to
the same pixels. Exits 0 when all match, 1 with a reason otherwise."""

import os
import re
import struct
import sys
import zlib


class Bad(Exception):
    pass


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    row_size = width * bpp
    out = bytearray()
    prev = bytearray(row_size)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + row_size])
        at += 1 + row_size
        if kind == 1:
            for i in range(bpp, row_size):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(row_size):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(row_size):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(row_size):
                left = line[i - bpp] if i >= bpp else 0
                up_left = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + paeth(left, prev[i], up_left)) & 0xFF
        elif kind != 0:
            raise Bad("unknown filter type %d" % kind)
        out += line
        prev = line
    return bytes(out)


def decode_png(data):
    """Returns (width, height, RGB bytes top-down)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Bad("no PNG signature")
    at = 8
    chunks = []
    while at < len(data):
        if at + 12 > len(data):
            raise Bad("truncated chunk at %d" % at)
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise Bad("chunk %r runs past the file" % kind)
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise Bad("CRC of chunk %r is wrong" % kind)
        chunks.append((kind, body))
        at += 12 + length
    if not chunks or chunks[0][0] != b"IHDR":
        raise Bad("IHDR is not first")
    if chunks[-1] != (b"IEND", b""):
        raise Bad("IEND is not last or not empty")
    width, height, depth, colour, method, filters, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, method, filters, interlace) != (8, 2, 0, 0, 0):
        raise Bad("not 8-bit RGB without interlace")
    stream = b"".join(body for kind, body in chunks if kind == b"IDAT")
    raw = zlib.decompress(stream)  # checks the Adler-32 too
    (adler,) = struct.unpack(">I", stream[-4:])
    if zlib.adler32(raw) != adler:
        raise Bad("Adler-32 is wrong")
    if len(raw) != height * (1 + 3 * width):
        raise Bad("raw data is %d bytes, expected %d" % (len(raw), height * (1 + 3 * width)))
    return width, height, unfilter(raw, width, height, 3)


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
        want_rgb = bytearray(width * height * 3)
        want_rgb[0::3], want_rgb[1::3], want_rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        want_bgr = bytearray(width * height * 3)
        want_bgr[0::3], want_bgr[1::3], want_bgr[2::3] = bgrx[0::4], bgrx[1::4], bgrx[2::4]
        stem = name[:-len(".bgrx")]
        for ext, decode, want in (("png", decode_png, want_rgb), ("bmp", decode_bmp, want_bgr)):
            path = os.path.join(folder, stem + "." + ext)
            try:
                with open(path, "rb") as f:
                    got_w, got_h, pixels = decode(f.read())
                if (got_w, got_h) != (width, height):
                    raise Bad("size %dx%d" % (got_w, got_h))
                if pixels != bytes(want):
                    first = next(i for i in range(len(want)) if pixels[i] != want[i])
                    raise Bad("pixels differ from byte %d" % first)
            except (Bad, OSError, zlib.error, struct.error) as e:
                print("%s.%s: %s" % (stem, ext, e))
                return 1
    print("decoded %d PNG and %d BMP files" % (len(names), len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
