#!/usr/bin/env python3
"""Checks of the release package, read with Python's zipfile, hashlib and tomllib.

  check_package.py package ZIP DLL GUIDE_TABLES OUT_DIR
      the package holds exactly the DLL that was built, the guide made from the
      code's tables and a SHA-256 list that holds, and is made again byte for
      byte; the DLL and guide are extracted into OUT_DIR
  check_package.py defaults GUIDE_TXT SETTINGS_TOML
      the defaults of the guide's settings and key tables are the values the mod
      wrote into a fresh settings file
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import tomllib
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
DLL_NAME = 'zelkor_better_pictavo.dll'
failures = []


def check(ok, what):
    print(('release-test: ok: ' if ok else 'release-test: FAILED: ') + what)
    if not ok:
        failures.append(what)


def package(zip_path, dll, tables, out_dir):
    with zipfile.ZipFile(zip_path) as z:
        names = z.namelist()
        check(names == [DLL_NAME, 'README.txt', 'SHA256SUMS.txt'], f'the package holds {names}')
        check(all(i.date_time == (1980, 1, 1, 0, 0, 0) for i in z.infolist()), 'every entry has the fixed time')
        contents = {n: z.read(n) for n in names}
    check(contents.get(DLL_NAME) == open(dll, 'rb').read(), 'the DLL in the package is the one built')
    sums = contents.get('SHA256SUMS.txt', b'').decode().splitlines()
    listed = dict(reversed(line.split('  ', 1)) for line in sums)
    check(sorted(listed) == sorted([DLL_NAME, 'README.txt']), f'SHA256SUMS.txt lists {sorted(listed)}')
    for name, digest in listed.items():
        check(hashlib.sha256(contents.get(name, b'')).hexdigest() == digest, f'the SHA-256 of {name} holds')

    checked = subprocess.run([sys.executable, os.path.join(ROOT, 'tools', 'guide', 'make_guide.py'), tables,
                              '--check'], capture_output=True, text=True)
    check(checked.returncode == 0, 'docs/player-guide.md is up to date with the tables of the code (make guide)')
    with tempfile.TemporaryDirectory() as work:
        text = os.path.join(work, 'README.txt')
        subprocess.run([sys.executable, os.path.join(ROOT, 'tools', 'guide', 'make_guide.py'), tables, '--text',
                        text], check=True)
        check(contents.get('README.txt') == open(text, 'rb').read(), 'README.txt is the guide with its tables')
        again = subprocess.run([sys.executable, os.path.join(ROOT, 'tools', 'dist.py'), dll, tables, work],
                               check=True, capture_output=True, text=True).stdout.strip()
        check(open(again, 'rb').read() == open(zip_path, 'rb').read(), 'the package is made again byte for byte')
    guide = contents.get('README.txt', b'').decode('utf-8')
    check('<!--' not in guide, 'the packaged guide has no markers left')
    os.makedirs(out_dir, exist_ok=True)
    for name in (DLL_NAME, 'README.txt'):
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(contents.get(name, b''))


def table(guide, first_header):
    """The rows of the guide's table whose header starts with first_header, as lists of cells."""
    rows, inside = [], False
    for line in guide.splitlines():
        if not line.startswith('|'):
            inside = False
            continue
        cells = [c.strip().replace('\\|', '|') for c in re.split(r'(?<!\\)\|', line.strip())[1:-1]]
        if cells and cells[0] == first_header:
            inside = True
        elif inside and not set(line) <= set('|-: '):
            rows.append(cells)
    return rows


def unquoted(cell):
    return '' if cell == '(none)' else cell.strip('`')


def defaults(guide_txt, settings_toml):
    guide = open(guide_txt, encoding='utf-8').read()
    written = tomllib.loads(open(settings_toml, encoding='utf-8').read())
    mod = {unquoted(r[0]): unquoted(r[1]) for r in table(guide, 'Key in `[mod]`')}
    keys = {unquoted(r[0]): unquoted(r[1]) for r in table(guide, 'Action') if unquoted(r[0]) != 'menu'}
    check(len(mod) > 0 and len(keys) > 0, f'the guide has its settings ({len(mod)}) and keys ({len(keys)}) tables')
    file_mod = {k: v for k, v in written.get('mod', {}).items() if k != 'keys_version'}
    check(mod == file_mod, f'the guide\'s [mod] defaults are the ones written: {mod} / {file_mod}')
    check(keys == written.get('keys', {}), f'the guide\'s default keys are the ones written: {keys} / '
          f'{written.get("keys", {})}')


if __name__ == '__main__':
    if len(sys.argv) == 6 and sys.argv[1] == 'package':
        package(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == 'defaults':
        defaults(*sys.argv[2:])
    else:
        sys.exit(__doc__)
    sys.exit(1 if failures else 0)
