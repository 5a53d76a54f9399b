#!/usr/bin/env python3
"""The player's guide with its generated parts filled in.

docs/player-guide.md holds blocks between <!-- generated: NAME --> and
<!-- end: NAME -->; each is the output of `guide_tables NAME`, printed from
the tables the code reads, so the guide cannot drift from the code.

  make_guide.py GUIDE_TABLES --write         fills the blocks of docs/player-guide.md in place
  make_guide.py GUIDE_TABLES --check         exit 1 when docs/player-guide.md is not up to date
  make_guide.py GUIDE_TABLES --text OUT      writes the guide as plain text (markers left out)
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GUIDE = os.path.join(HERE, '..', '..', 'docs', 'player-guide.md')
BLOCK = re.compile(r'<!-- generated: ([a-z-]+) -->(.*?)<!-- end: \1 -->', re.S)
MARKER = re.compile(r'<!-- (generated|end): [a-z-]+ -->')


def filled(text, tables):
    def one(match):
        name, old = match.group(1), match.group(2)
        out = subprocess.run([tables, name], check=True, capture_output=True, text=True).stdout
        body = '\n' + out if old.startswith('\n') else out.strip()
        return f'<!-- generated: {name} -->{body}<!-- end: {name} -->'
    return BLOCK.sub(one, text)


def plain(text):
    lines = []
    for line in text.split('\n'):
        stripped = MARKER.sub('', line)
        if stripped.strip() == '' and line.strip() != '':
            continue  # a line that held only markers
        lines.append(stripped)
    return '\n'.join(lines)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tables, mode = sys.argv[1], sys.argv[2]
    with open(GUIDE, encoding='utf-8') as f:
        current = f.read()
    new = filled(current, tables)
    if mode == '--write':
        if new != current:
            with open(GUIDE, 'w', encoding='utf-8', newline='\n') as f:
                f.write(new)
            print('guide: docs/player-guide.md updated')
    elif mode == '--check':
        if new != current:
            sys.exit('guide: docs/player-guide.md differs from the tables of the code; '
                     'run make guide and commit it')
        print('guide: docs/player-guide.md matches the tables of the code')
    elif mode == '--text' and len(sys.argv) == 4:
        with open(sys.argv[3], 'w', encoding='utf-8', newline='\r\n') as f:
            f.write(plain(new))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
