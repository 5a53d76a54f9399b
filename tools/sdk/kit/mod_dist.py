#!/usr/bin/env python3
"""A mod's package: OUT_DIR/{DLL name}-{VERSION}.zip with the DLL, the players'
guide as README.txt and SHA256SUMS.txt (the SHA-256 of both, as sha256sum
prints them). The same bytes from the same DLL and guide: fixed entry order,
times and permissions.

  mod_dist.py DLL GUIDE VERSION OUT_DIR      prints the package's path
"""
import hashlib
import os
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def build(dll, guide, version, out_dir):
    name = os.path.basename(dll)
    files = [(name, open(dll, 'rb').read()),
             ('README.txt', open(guide, 'rb').read().replace(b'\r\n', b'\n').replace(b'\n', b'\r\n'))]
    sums = ''.join(f'{hashlib.sha256(data).hexdigest()}  {n}\n' for n, data in files).encode()
    files.append(('SHA256SUMS.txt', sums))
    os.makedirs(out_dir, exist_ok=True)
    package = os.path.join(out_dir, f'{os.path.splitext(name)[0]}-{version}.zip')
    partial = package + '.partial'
    with zipfile.ZipFile(partial, 'w') as z:
        for entry_name, data in files:
            info = zipfile.ZipInfo(entry_name, date_time=FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0o644 << 16
            z.writestr(info, data, compresslevel=9)
    os.replace(partial, package)
    return package


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    print(build(*sys.argv[1:]))
