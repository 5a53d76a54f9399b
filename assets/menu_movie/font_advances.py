#!/usr/bin/env python3
"""Writes the advance widths of the embedded regular font (DejaVu Sans) over
the menu glyph range as a C++ table, so the library measures and wraps the
speech lines with the widths the movie draws them at.

    font_advances.py OUT

OUT gets one `{code point, advance}` pair a line, sorted by code point, the
advance in 1/2048 of the font size (DejaVu Sans' own unit). The font comes from
Debian's fonts-dejavu-core, or from the folder in ZK_MENU_FONT_DIR, like the
movie's."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RANGE = os.path.join(os.path.dirname(HERE), 'menu_glyph_range.txt')
FONT_DIR = os.environ.get('ZK_MENU_FONT_DIR', '/usr/share/fonts/truetype/dejavu')
FONT = 'DejaVuSans.ttf'
UNIT = 2048


def tables(data):
    count = struct.unpack_from('>H', data, 4)[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from('>4sIII', data, 12 + 16 * i)
        out[tag.decode('latin-1')] = data[offset:offset + length]
    return out


def bmp_cmap(cmap):
    """Code point -> glyph index from the format 4 subtable (Unicode BMP)."""
    count = struct.unpack_from('>H', cmap, 2)[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack_from('>HHI', cmap, 4 + 8 * i)
        if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack_from('>H', cmap, offset)[0] == 4:
            break
    else:
        sys.exit('font_advances: the font has no Unicode BMP character map')
    segs = struct.unpack_from('>H', cmap, offset + 6)[0] // 2
    ends = struct.unpack_from('>%dH' % segs, cmap, offset + 14)
    starts = struct.unpack_from('>%dH' % segs, cmap, offset + 16 + 2 * segs)
    deltas = struct.unpack_from('>%dh' % segs, cmap, offset + 16 + 4 * segs)
    range_at = offset + 16 + 6 * segs
    range_offsets = struct.unpack_from('>%dH' % segs, cmap, range_at)
    glyphs = {}
    for s in range(segs):
        for c in range(starts[s], ends[s] + 1):
            if c == 0xFFFF:
                continue
            if range_offsets[s] == 0:
                g = (c + deltas[s]) & 0xFFFF
            else:
                at = range_at + 2 * s + range_offsets[s] + 2 * (c - starts[s])
                g = struct.unpack_from('>H', cmap, at)[0]
                if g:
                    g = (g + deltas[s]) & 0xFFFF
            if g:
                glyphs[c] = g
    return glyphs


def glyph_range(text):
    out = set()
    i = 0
    while i < len(text):
        if i + 2 < len(text) and text[i + 1] == '-':
            out.update(range(ord(text[i]), ord(text[i + 2]) + 1))
            i += 3
        else:
            out.add(ord(text[i]))
            i += 1
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = os.path.join(FONT_DIR, FONT)
    if not os.path.isfile(path):
        sys.exit('font_advances: %s is missing (Debian package fonts-dejavu-core)' % path)
    with open(path, 'rb') as f:
        t = tables(f.read())
    units = struct.unpack_from('>H', t['head'], 18)[0]
    metrics = struct.unpack_from('>H', t['hhea'], 34)[0]
    hmtx = t['hmtx']

    def advance(g):
        return struct.unpack_from('>H', hmtx, 4 * min(g, metrics - 1))[0]

    with open(RANGE, encoding='utf-8') as f:
        wanted = glyph_range(f.readline().rstrip('\r\n'))
    glyphs = bmp_cmap(t['cmap'])
    lines = ['{0x%04X, %d},' % (c, round(advance(glyphs[c]) * UNIT / units)) for c in sorted(wanted) if c in glyphs]
    tmp = sys.argv[1] + '.tmp'
    os.makedirs(os.path.dirname(os.path.abspath(tmp)), exist_ok=True)
    with open(tmp, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(tmp, sys.argv[1])


if __name__ == '__main__':
    main()
