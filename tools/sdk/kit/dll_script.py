#!/usr/bin/env python3
"""The linker script of a mod DLL, derived from the installed MinGW linker's own.

A mod DLL has no import table: the linker's default script for DLLs always
writes an empty import descriptor, so its import sections are dropped instead
(an import that creeps in then fails the link rather than the loader). Nothing
runs static constructors, C runtime initialisers or TLS set-up in the DLL, so
the script also refuses a link that brings any of them.

  dll_script.py LD OUT      LD: x86_64-w64-mingw32-ld (or its full path)
"""
import re
import subprocess
import sys

ASSERTS = '''
ASSERT(___DTOR_LIST__ - ___CTOR_LIST__ == 16, "a global object has a dynamic initialiser (a constructor); nothing runs it in this DLL");
ASSERT(___crt_xt_end__ == ___crt_xc_start__, "a CRT initialiser or terminator (.CRT section) is linked in; nothing runs it in this DLL");
ASSERT(___tls_end__ == ___tls_start__, "thread-local data (.tls) is linked in; this DLL has no TLS directory");
'''


def derive(ld):
    verbose = subprocess.run([ld, '--verbose', '-shared'], check=True, capture_output=True, text=True).stdout
    match = re.search(r'\n=+\n(.*)\n=+', verbose, re.S)
    if not match:
        sys.exit(f'dll_script: {ld} --verbose printed no linker script')
    script = match.group(1)
    dropped = re.sub(r'  \.idata BLOCK\(__section_alignment__\) :\n  \{[^}]*\}', '  /DISCARD/ : { *(.idata$*) }',
                     script)
    if dropped == script:
        sys.exit(f'dll_script: the import sections of {ld}\'s script were not found')
    return dropped + '\n' + ASSERTS


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    text = derive(sys.argv[1])
    with open(sys.argv[2], 'w', newline='\n') as f:
        f.write(text)
