#!/usr/bin/env python3
"""The release package: dist/zelkor-better-pictavo-{version}.zip.

It holds the mod's DLL, the player's guide as README.txt and SHA256SUMS.txt,
and is the same byte for byte from the same DLL and guide: fixed entry order,
times and permissions.

  dist.py DLL GUIDE_TABLES OUT_DIR     prints the path of the package
"""
import hashlib
import os
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DLL_NAME = 'zelkor_better_pictavo.dll'
FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def entry(name, data):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0
    info.external_attr = 0o644 << 16
    return info, data


def build(dll, tables, out_dir):
    version = subprocess.run([tables, 'version'], check=True, capture_output=True, text=True).stdout.strip()
    with tempfile.TemporaryDirectory() as work:
        guide = os.path.join(work, 'README.txt')
        subprocess.run([sys.executable, os.path.join(HERE, 'guide', 'make_guide.py'), tables, '--text', guide],
                       check=True)
        files = [(DLL_NAME, open(dll, 'rb').read()), ('README.txt', open(guide, 'rb').read())]
    sums = ''.join(f'{hashlib.sha256(data).hexdigest()}  {name}\n' for name, data in files).encode()
    files.append(('SHA256SUMS.txt', sums))

    os.makedirs(out_dir, exist_ok=True)
    package = os.path.join(out_dir, f'zelkor-better-pictavo-{version}.zip')
    partial = package + '.partial'
    with zipfile.ZipFile(partial, 'w') as z:
        for name, data in files:
            info, data = entry(name, data)
            z.writestr(info, data, compresslevel=9)
    os.replace(partial, package)
    digest = hashlib.sha256(open(package, 'rb').read()).hexdigest()
    with open(package + '.sha256', 'w', newline='\n') as f:
        f.write(f'{digest}  {os.path.basename(package)}\n')
    return package


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    print(build(*sys.argv[1:]))
