#!/usr/bin/env python3
"""Builds the menu movie from the Haxe sources beside this file, or with
--speech the speech movie from assets/speech_movie/ (with this folder's
fonts: both movies embed the same fonts over the same glyph range).

    build_movie.py OUT [--test-bridge] [--speech]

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


SPEECH = os.path.join(os.path.dirname(HERE), 'speech_movie')


def build(out, test_bridge, speech=False):
    fonts = {'menu_font': 'DejaVuSans.ttf', 'menu_font_bold': 'DejaVuSans-Bold.ttf'}
    if speech:
        args = ['haxe', '-cp', SPEECH, '-cp', HERE, os.path.join(SPEECH, 'speech_movie.hxml')]
    else:
        args = ['haxe', '-cp', HERE, os.path.join(HERE, 'menu_movie.hxml')]
    args += ['-D', 'menu_glyph_range=' + RANGE]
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
    flags = sys.argv[2:]
    if len(sys.argv) < 2 or any(f not in ('--test-bridge', '--speech') for f in flags) or \
            len(set(flags)) != len(flags):
        sys.exit(__doc__)
    build(sys.argv[1], '--test-bridge' in flags, '--speech' in flags)
