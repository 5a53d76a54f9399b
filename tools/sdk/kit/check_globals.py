#!/usr/bin/env python3
"""Names every global of a mod that needs a constructor, before the DLL is linked.

Nothing runs constructors of globals in a mod DLL (there is no C runtime), so a
global String or an object with a constructor would stay unconstructed. The
linker script refuses such a link, but cannot say which global it was; this
check can: an object file with a static initialiser (`_GLOBAL__sub_I_...`) is
compiled again to assembly, where the initialiser names the globals it sets up.

  check_globals.py NM CXXFILT OBJECT=SOURCE...      the compile command follows --
    e.g. check_globals.py x86_64-w64-mingw32-nm x86_64-w64-mingw32-c++filt \\
           build/counter.o=counter.cpp -- x86_64-w64-mingw32-g++-posix -O2 -I...

Prints one line per global ("counter.o: the global `x` (symbol _Z...) needs a
constructor ...") and exits 1 when there is any; prints nothing and exits 0 otherwise.
"""
import os
import re
import subprocess
import sys

SECTION = re.compile(r'^\s*\.(text|data|bss|section)\b\s*([^\s,]*)')
LABEL = re.compile(r'^([A-Za-z_.$][\w.$@]*):')
LCOMM = re.compile(r'^\s*\.(?:lcomm|comm)\s+([A-Za-z_.$][\w.$@]*)')
NAME = re.compile(r'(?<![\w.$%])([A-Za-z_$][\w.$@]*)')


def initialisers(nm, obj):
    out = subprocess.run([nm, obj], check=True, capture_output=True, text=True).stdout
    return [line.split()[-1] for line in out.splitlines() if '_GLOBAL__sub_I_' in line]


def constructed_globals(asm):
    """The data symbols the static initialisers of an assembly file write or read."""
    section = 'text'
    data = set()
    bodies = []
    current = None
    for line in asm.splitlines():
        m = SECTION.match(line)
        if m:
            kind, name = m.groups()
            section = name.lstrip('.') if kind == 'section' else kind
            current = None
            continue
        m = LCOMM.match(line)
        if m:
            data.add(m.group(1))
            continue
        m = LABEL.match(line)
        if m:
            label = m.group(1)
            if section.startswith(('data', 'bss')):
                data.add(label)
            if label.startswith('_GLOBAL__sub_I_'):
                current = []
                bodies.append(current)
            elif not label.startswith('.L'):
                current = None
            continue
        if current is not None:
            text = line.strip()
            if text.startswith('.seh_endproc'):
                current = None
            elif text and not text.startswith(('.', 'call', 'jmp')):
                current.append(text)
    found = []
    for body in bodies:
        for text in body:
            operands = text.split(None, 1)[1] if ' ' in text or '\t' in text else ''
            for name in NAME.findall(operands):
                if name in data and name not in found:
                    found.append(name)
    return found


def demangle(cxxfilt, names):
    if not names:
        return []
    out = subprocess.run([cxxfilt], input='\n'.join(names) + '\n', check=True, capture_output=True,
                         text=True).stdout
    return out.splitlines()


def main(argv):
    if '--' not in argv or len(argv) < 4:
        sys.exit(__doc__)
    cut = argv.index('--')
    nm, cxxfilt = argv[0], argv[1]
    pairs = [p.split('=', 1) for p in argv[2:cut]]
    compile_command = argv[cut + 1:]
    problems = []
    for obj, source in pairs:
        if not initialisers(nm, obj):
            continue
        asm = subprocess.run(compile_command + ['-S', '-o', '-', source], check=True, capture_output=True,
                             text=True).stdout
        names = constructed_globals(asm)
        where = os.path.basename(obj)
        if not names:
            problems.append(f'{where}: a global needs a constructor (a static initialiser is in {where}); '
                            'nothing runs constructors in a mod DLL')
        for symbol, readable in zip(names, demangle(cxxfilt, names)):
            problems.append(f'{where}: the global `{readable}` (symbol {symbol}) needs a constructor, and nothing '
                            'runs constructors in a mod DLL: keep globals plain data (pointers, numbers, constexpr '
                            'tables) and allocate objects in the declaration step')
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
