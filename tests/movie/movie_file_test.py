"""The menu movie file (or with --speech the speech movie) as the build
leaves it: the header the game's movie player checks, the two embedded fonts
over the whole glyph range, one script, and the same bytes from every build.

    python3 tests/movie/movie_file_test.py BUILT_MOVIE [--speech]"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import swf_file  # noqa: E402

BUILD = os.path.join(ROOT, 'assets', 'menu_movie', 'build_movie.py')
RANGE = os.path.join(ROOT, 'assets', 'menu_glyph_range.txt')
BUILT = None
KIND = []  # the build's flag for the movie under test ([] or ['--speech'])


def glyph_range():
    """The characters of the one-line @:font range: literal characters and
    a-b spans."""
    with open(RANGE, encoding='utf-8') as f:
        text = f.read()
    assert text.endswith('\n') and text.count('\n') == 1, 'the range is one line'
    line = text[:-1]
    chars = set()
    i = 0
    while i < len(line):
        if i + 2 < len(line) and line[i + 1] == '-':
            first, last = ord(line[i]), ord(line[i + 2])
            assert first <= last, 'span %r-%r runs backwards' % (line[i], line[i + 2])
            chars.update(range(first, last + 1))
            i += 3
        else:
            chars.add(ord(line[i]))
            i += 1
    return chars


def build(out, *extra):
    subprocess.run([sys.executable, BUILD, out] + KIND + list(extra), check=True)
    with open(out, 'rb') as f:
        return f.read()


class MovieFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(BUILT, 'rb') as f:
            cls.data = f.read()
        cls.movie = swf_file.Movie(cls.data)

    def test_header(self):
        h = self.movie.header
        cases = [
            ('signature', h.signature, b'GFX'),
            ('format version', h.version, 10),
            ('declared length is the file length (not compressed)', h.file_length, len(self.data)),
            ('stage origin', (h.stage_twips[0], h.stage_twips[2]), (0, 0)),
            ('stage', h.stage, (1920, 1080)),
            ('frame rate', h.frame_rate, 30.0),
            ('frames', h.frame_count, 1),
        ]
        for what, got, want in cases:
            with self.subTest(what):
                self.assertEqual(got, want)

    def test_tags_end_at_the_end_of_the_file(self):
        self.assertEqual(self.movie.tags[-1].name, 'End')
        self.assertEqual(len(self.movie.tags_named('ShowFrame')), 1)

    def test_one_script_block_of_the_newer_script_kind(self):
        self.assertEqual(len(self.movie.tags_named('DoABC')), 1)
        self.assertEqual(self.movie.tags_named('DoAction'), [])

    def test_two_fonts_exported_under_their_class_names_with_the_bold_flag(self):
        fonts = {f.font_id: f for f in self.movie.fonts()}
        symbols = self.movie.symbols()
        self.assertEqual(len(fonts), 2)
        cases = [('MenuFont', 'DejaVu Sans', False), ('MenuFontBold', 'DejaVu Sans Bold', True)]
        for cls, name, bold in cases:
            with self.subTest(cls):
                self.assertIn(cls, symbols)
                font = fonts[symbols[cls]]
                self.assertEqual(font.name, name)
                self.assertEqual(font.bold, bold)
                self.assertFalse(font.italic)
                self.assertTrue(font.has_layout)

    def test_both_fonts_hold_every_character_of_the_glyph_range(self):
        wanted = glyph_range()
        # Spot checks that the range reader and the file agree on what the
        # menus need: blank, Latin, Romanian, Greek, Cyrillic, Vietnamese, arrows.
        for c in ' Aé\u0219\u03a9\u0416\u1ec7\u203a\u2190\u2026':
            self.assertIn(ord(c), wanted, repr(c))
        for font in self.movie.fonts():
            with self.subTest(font.name):
                missing = sorted(wanted - set(font.codes))
                self.assertEqual(missing, [], 'not embedded: ' + ' '.join('U+%04X' % c for c in missing))

    def test_two_builds_give_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as work:
            first = build(os.path.join(work, 'a.gfx'))
            second = build(os.path.join(work, 'b.gfx'))
        self.assertEqual(first, second)
        self.assertEqual(first, self.data, 'the built movie is not what the sources give now')

    def test_the_player_test_variant_differs_only_by_its_test_bridge(self):
        with tempfile.TemporaryDirectory() as work:
            variant = swf_file.Movie(build(os.path.join(work, 't.gfx'), '--test-bridge'))
        self.assertEqual(variant.header.__dict__, {**self.movie.header.__dict__,
                                                   'file_length': variant.header.file_length})
        self.assertEqual([f.codes for f in variant.fonts()], [f.codes for f in self.movie.fonts()])
        self.assertEqual(variant.symbols(), self.movie.symbols())
        self.assertNotIn(b'zelkor_inspect', self.data)
        self.assertIn(b'zelkor_inspect', variant.data)

    def test_the_root_functions_of_this_movie_and_none_of_the_other(self):
        ours, theirs = [b'zelkor_set', b'zelkor_hide', b'zelkor_images'], [b'zelkor_speech']
        if KIND:
            ours, theirs = theirs, ours
        for name in ours:
            self.assertIn(name, self.data)
        for name in theirs:
            self.assertNotIn(name, self.data)


class GlyphRangeFile(unittest.TestCase):
    def test_every_character_fits_the_16_bit_glyph_codes(self):
        self.assertLessEqual(max(glyph_range()), 0xFFFF)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILT = sys.argv.pop(1)
    if len(sys.argv) > 1 and sys.argv[1] == '--speech':
        KIND = [sys.argv.pop(1)]
    unittest.main(verbosity=1)
