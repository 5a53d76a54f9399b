"""Reads the parts of an uncompressed Flash-format movie that the movie tests
check: the header and the tags, with the fields of the font, symbol and
script tags decoded."""
import struct

SIGNATURES = (b'FWS', b'GFX')

TAG_NAMES = {0: 'End', 1: 'ShowFrame', 9: 'SetBackgroundColor', 12: 'DoAction', 39: 'DefineSprite',
             41: 'ProductInfo', 48: 'DefineFont2', 69: 'FileAttributes', 73: 'DefineFontAlignZones',
             75: 'DefineFont3', 76: 'SymbolClass', 77: 'Metadata', 82: 'DoABC', 86: 'DefineSceneAndFrameLabelData',
             88: 'DefineFontName'}


class Header:
    def __init__(self, data):
        if len(data) < 21:
            raise ValueError('too short for a header')
        self.signature = data[:3]
        self.version = data[3]
        self.file_length = struct.unpack_from('<I', data, 4)[0]
        nbits = data[8] >> 3
        bits = int.from_bytes(data[8:8 + (5 + 4 * nbits + 7) // 8], 'big')
        total = (5 + 4 * nbits + 7) // 8 * 8
        values = []
        for i in range(4):
            shift = total - 5 - (i + 1) * nbits
            v = (bits >> shift) & ((1 << nbits) - 1)
            if v & (1 << (nbits - 1)):
                v -= 1 << nbits
            values.append(v)
        self.stage_twips = values  # xmin, xmax, ymin, ymax
        at = 8 + total // 8
        self.frame_rate = struct.unpack_from('<H', data, at)[0] / 256.0
        self.frame_count = struct.unpack_from('<H', data, at + 2)[0]
        self.tags_at = at + 4

    @property
    def stage(self):
        x0, x1, y0, y1 = self.stage_twips
        return ((x1 - x0) // 20, (y1 - y0) // 20)


class Tag:
    def __init__(self, code, body):
        self.code = code
        self.name = TAG_NAMES.get(code, str(code))
        self.body = body


def read_tags(data, at):
    tags = []
    while at + 2 <= len(data):
        word = struct.unpack_from('<H', data, at)[0]
        at += 2
        code, length = word >> 6, word & 0x3F
        if length == 0x3F:
            length = struct.unpack_from('<I', data, at)[0]
            at += 4
        if at + length > len(data):
            raise ValueError('tag %d runs past the end' % code)
        tags.append(Tag(code, data[at:at + length]))
        at += length
        if code == 0:
            break
    return tags


class Font:
    """A DefineFont3 tag: id, name, flags and glyph codes."""

    def __init__(self, body):
        self.font_id, flags = struct.unpack_from('<HB', body, 0)
        self.bold = bool(flags & 0x01)
        self.italic = bool(flags & 0x02)
        self.wide_codes = bool(flags & 0x04)
        wide_offsets = bool(flags & 0x08)
        self.has_layout = bool(flags & 0x80)
        name_len = body[4]
        self.name = body[5:5 + name_len].rstrip(b'\0').decode('utf-8', 'replace')
        at = 5 + name_len
        self.glyph_count = struct.unpack_from('<H', body, at)[0]
        at += 2
        table = at
        size = 4 if wide_offsets else 2
        fmt = '<I' if wide_offsets else '<H'
        code_table = struct.unpack_from(fmt, body, table + self.glyph_count * size)[0]
        at = table + code_table
        csize = 2 if self.wide_codes else 1
        self.codes = [int.from_bytes(body[at + i * csize:at + (i + 1) * csize], 'little')
                      for i in range(self.glyph_count)]


def symbols(body):
    count = struct.unpack_from('<H', body, 0)[0]
    at = 2
    out = {}
    for _ in range(count):
        tag_id = struct.unpack_from('<H', body, at)[0]
        end = body.index(b'\0', at + 2)
        out[body[at + 2:end].decode('utf-8')] = tag_id
        at = end + 1
    return out


class Movie:
    def __init__(self, data):
        self.data = data
        self.header = Header(data)
        if self.header.signature not in SIGNATURES:
            raise ValueError('not an uncompressed movie: %r' % self.header.signature)
        self.tags = read_tags(data, self.header.tags_at)

    def tags_named(self, name):
        return [t for t in self.tags if t.name == name]

    def fonts(self):
        return [Font(t.body) for t in self.tags_named('DefineFont3')]

    def symbols(self):
        out = {}
        for t in self.tags_named('SymbolClass'):
            out.update(symbols(t.body))
        return out
