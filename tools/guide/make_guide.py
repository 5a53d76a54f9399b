#!/usr/bin/env python3
"""The player's guide with its generated parts filled in.

docs/player-guide.md holds blocks between <!-- generated: NAME --> and
<!-- end: NAME -->; each is the output of `guide_tables NAME`, printed from
the tables the code reads, so the guide cannot drift from the code.

  make_guide.py GUIDE_TABLES --write         fills the blocks of docs/player-guide.md in place
  make_guide.py GUIDE_TABLES --check         exit 1 when docs/player-guide.md is not up to date
  make_guide.py GUIDE_TABLES --text OUT      writes the guide as plain text, wrapped at 78 columns
"""
import os
import re
import subprocess
import sys
import textwrap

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


# [SECTION] Plain text
# README.txt of the package: the same guide as plain text for Notepad, every
# line at most WIDTH columns, no Markdown left: headings underlined, lists
# and paragraphs wrapped, tables as one block of "Header: value" lines per
# row, code spans as their text (in double quotes when they hold a blank or
# a backtick, so a command or a log line reads as one).

WIDTH = 78
CODE_SPAN = re.compile(r'(`+)(.+?)\1')
LINK = re.compile(r'\[([^\]]+)\]\(([^)]+)\)')
LIST_ITEM = re.compile(r'^(- |\d+\. )')


def inline(text):
    out, at = [], 0
    for m in CODE_SPAN.finditer(text):
        out.append(prose(text[at:m.start()]))
        code = m.group(2)
        if len(m.group(1)) > 1:
            code = code.strip()
        out.append(f'"{code}"' if ' ' in code or '`' in code else code)
        at = m.end()
    out.append(prose(text[at:]))
    return ''.join(out)


def prose(text):
    return LINK.sub(r'\1 (\2)', text).replace('**', '')


def wrapped(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


def cells(line):
    return [c.strip().replace('\\|', '|') for c in re.split(r'(?<!\\)\|', line.strip())[1:-1]]


def table(rows):
    header = [inline(c) for c in cells(rows[0])]
    out = []
    for row in rows[2:]:
        values = [inline(c) for c in cells(row)]
        out.extend(wrapped(f'{header[0]}: {values[0]}', '  * ', '      '))
        for name, value in zip(header[1:], values[1:]):
            out.extend(wrapped(f'{name}: {value}', '    ', '      '))
        out.append('')
    return out[:-1]


def plain(text):
    """The guide (markers already filled) as plain text lines."""
    lines = [MARKER.sub('', line) for line in text.split('\n')]
    out, i = [], 0

    def block(new):
        if out and out[-1] != '':
            out.append('')
        out.extend(new)

    while i < len(lines):
        line = lines[i]
        if line.strip() == '':
            i += 1
        elif line.startswith('#'):
            level = len(line) - len(line.lstrip('#'))
            title = inline(line[level:].strip())
            block([title, ('=' if level == 1 else '-' if level == 2 else '~') * len(title)])
            i += 1
        elif line.startswith('|'):
            rows = []
            while i < len(lines) and lines[i].startswith('|'):
                rows.append(lines[i])
                i += 1
            block(table(rows))
        elif line.startswith('    '):
            code = []
            while i < len(lines) and (lines[i].startswith('    ') or lines[i].strip() == ''):
                code.append(lines[i].rstrip())
                i += 1
            while code and code[-1] == '':
                code.pop()
            block(code)
        elif LIST_ITEM.match(line):
            items = []
            while i < len(lines) and LIST_ITEM.match(lines[i]):
                marker = LIST_ITEM.match(lines[i]).group(1)
                words = [lines[i][len(marker):].strip()]
                i += 1
                while i < len(lines) and lines[i].startswith(' ') and lines[i].strip() != '':
                    words.append(lines[i].strip())
                    i += 1
                items.extend(wrapped(inline(' '.join(words)), marker, ' ' * len(marker)))
            block(items)
        else:
            words = []
            while (i < len(lines) and lines[i].strip() != '' and not lines[i].startswith(('#', '|'))
                   and not LIST_ITEM.match(lines[i])):
                words.append(lines[i].strip())
                i += 1
            block(wrapped(inline(' '.join(words)), '', ''))
    return '\n'.join(out) + '\n'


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
