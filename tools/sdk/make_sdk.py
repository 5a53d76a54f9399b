#!/usr/bin/env python3
"""The SDK: OUT_DIR/zelkor-sdk-{version}.zip, everything a mod needs outside this tree.

  zelkor-sdk-{version}/
    README.md           the mod authors' guide (docs/sdk-guide.md)
    HARNESS.md          the harness's guide (the README's "The harness" section)
    include/            the framework's headers (zelkor-rt/, zelkor/)
    lib/                libzelkor.a and exports.def, the export list every mod DLL shares
    bin/                harness.exe and fake_xinput/xinput1_4.dll beside it
    tools/              mod.mk (the rules of a mod's Makefile) and what it runs: the DLL's
                        linker script, the check of globals, the scenario runner under Wine,
                        the pictures of the menu (and the menu movie's test build), the package
    template/           the hello mod with its Makefile: copy it to start a mod

The same bytes from the same inputs: fixed entry order, times and permissions.

  make_sdk.py WIN64_BUILD MENU_MOVIE_TEST_GFX OUT_DIR      prints the SDK's path
"""
import glob
import os
import re
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
KIT = ['mod.mk', 'dll_script.py', 'check_globals.py', 'mod_dist.py', 'run_scenario.sh', 'pictures.sh']
MOVIE_TOOLS = ['movie_player.cjs', 'movie_pictures.cjs', 'player.html']
TEMPLATE = os.path.join(ROOT, 'examples', 'hello')


def version():
    text = open(os.path.join(ROOT, 'zelkor', 'runtime', 'runtime.h'), encoding='utf-8').read()
    match = re.search(r'FRAMEWORK_VERSION_TEXT = "Zelkor ([^"]+)"', text)
    if not match:
        sys.exit('make_sdk: no FRAMEWORK_VERSION_TEXT in zelkor/runtime/runtime.h')
    return match.group(1)


def harness_guide():
    readme = open(os.path.join(ROOT, 'README.md'), encoding='utf-8').read()
    start = readme.index('\n## The harness\n')
    end = readme.find('\n## ', start + 1)
    section = readme[start:end if end >= 0 else len(readme)].strip('\n')
    preface = ('# The harness\n\n'
               'In the SDK the harness is `bin/harness.exe`, its fake XInput `bin/fake_xinput/xinput1_4.dll`; '
               'a mod\'s `make test` runs it under Wine on a private X display and a fresh prefix '
               '(`tools/run_scenario.sh`), with `WINEDLLOVERRIDES` holding `xinput1_4=n,b`. The commands '
               'below that name `make win64` or `tools/harness.sh` belong to the framework\'s own tree.\n\n')
    return (preface + section.replace('## The harness\n', '', 1).lstrip('\n')).encode()


def files(build, movie):
    out = [('README.md', open(os.path.join(ROOT, 'docs', 'sdk-guide.md'), 'rb').read()),
           ('HARNESS.md', harness_guide())]
    for layer in ('zelkor-rt', 'zelkor'):
        for header in sorted(glob.glob(os.path.join(ROOT, layer, '**', '*.h'), recursive=True)):
            out.append(('include/' + os.path.relpath(header, ROOT).replace(os.sep, '/'), open(header, 'rb').read()))
    out.append(('lib/libzelkor.a', open(os.path.join(build, 'libzelkor.a'), 'rb').read()))
    out.append(('lib/exports.def', open(os.path.join(ROOT, 'zelkor-rt', 'entry', 'exports.def'), 'rb').read()))
    out.append(('bin/harness.exe', open(os.path.join(build, 'harness.exe'), 'rb').read()))
    out.append(('bin/fake_xinput/xinput1_4.dll', open(os.path.join(build, 'fake_xinput', 'xinput1_4.dll'), 'rb').read()))
    for name in KIT:
        out.append(('tools/' + name, open(os.path.join(ROOT, 'tools', 'sdk', 'kit', name), 'rb').read()))
    out.append(('tools/wine_env.sh', open(os.path.join(ROOT, 'tools', 'wine_env.sh'), 'rb').read()))
    for name in MOVIE_TOOLS:
        out.append(('tools/movie/' + name, open(os.path.join(ROOT, 'tools', 'movie', name), 'rb').read()))
    out.append(('tools/movie/menu_movie_test.gfx', open(movie, 'rb').read()))
    for path in sorted(glob.glob(os.path.join(TEMPLATE, '*'))):
        out.append(('template/' + os.path.basename(path), open(path, 'rb').read()))
    return out


def build(build_dir, movie, out_dir):
    top = f'zelkor-sdk-{version()}'
    os.makedirs(out_dir, exist_ok=True)
    package = os.path.join(out_dir, top + '.zip')
    partial = package + '.partial'
    with zipfile.ZipFile(partial, 'w') as z:
        for name, data in files(build_dir, movie):
            info = zipfile.ZipInfo(f'{top}/{name}', date_time=FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix: the permissions below are read
            mode = 0o755 if name.endswith(('.sh', '.py', '.exe')) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            z.writestr(info, data, compresslevel=9)
    os.replace(partial, package)
    return package


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    print(build(*sys.argv[1:]))
