#!/usr/bin/env python3
"""Builds the menu movie from the Haxe sources beside this file.

    build_movie.py OUT [--test-bridge]

OUT gets the movie with the "GFX" signature the game's movie player expects
(the compiler writes "FWS"; the rest of the file is the same). With
--test-bridge the root functions are also registered with ExternalInterface
and zelkor_inspect is added, for the player tests; that variant is never
embedded. The fonts come from Debian's fonts-dejavu-core, or from the folder
in ZK_MENU_FONT_DIR."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RANGE = os.path.join(os.path.dirname(HERE), 'menu_glyph_range.txt')
FONT_DIR = os.environ.get('ZK_MENU_FONT_DIR', '/usr/share/fonts/truetype/dejavu')


def build(out, test_bridge):
    fonts = {'menu_font': 'DejaVuSans.ttf', 'menu_font_bold': 'DejaVuSans-Bold.ttf'}
    args = ['haxe', '-cp', HERE, os.path.join(HERE, 'menu_movie.hxml'),
            '-D', 'menu_glyph_range=' + RANGE]
    for define, name in sorted(fonts.items()):
        path = os.path.join(FONT_DIR, name)
        if not os.path.isfile(path):
            sys.exit('build_movie: %s is missing (Debian package fonts-dejavu-core)' % path)
        args += ['-D', '%s=%s' % (define, path)]
    if test_bridge:
        args += ['-D', 'zelkor_test_bridge']
    folder = os.path.dirname(os.path.abspath(out))
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=folder) as work:
        swf = os.path.join(work, 'movie.swf')
        # The compiler is run from an empty folder so nothing but the
        # sources named here can reach the movie.
        result = subprocess.run(args + ['-swf', swf], cwd=work)
        if result.returncode != 0:
            sys.exit('build_movie: haxe failed')
        with open(swf, 'rb') as f:
            data = bytearray(f.read())
    if data[:3] != b'FWS':
        sys.exit('build_movie: the compiler did not write an uncompressed movie')
    data[:3] = b'GFX'
    tmp = out + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, out)


if __name__ == '__main__':
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != '--test-bridge'):
        sys.exit(__doc__)
    build(sys.argv[1], len(sys.argv) == 3)
