#!/usr/bin/env python3
"""Checks of the release package, read with Python's zipfile, hashlib and tomllib.

  check_package.py package ZIP DLL GUIDE_TABLES OUT_DIR
      the package holds exactly the DLL that was built, the guide made from the
      code's tables and a SHA-256 list that holds, and is made again byte for
      byte; the DLL and guide are extracted into OUT_DIR
  check_package.py defaults GUIDE_TXT SETTINGS_TOML LOG [WRONG_LOG...]
      every default README.txt states is what a fresh start wrote: the settings
      and key tables against the fresh settings file, the screenshot folder and
      file name it names, the first log line it tells the player to look for,
      the keys each action got, the console's commands and the menu's pages
      against the log of that start; the log lines it quotes against that log and those of starts
      on wrong settings files (WRONG_LOG)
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


WIDTH = 78
QUOTED = re.compile(r'"[^"]*"')


def plain_text(text):
    """README.txt is plain text for Notepad: no Markdown left, no line over WIDTH columns."""
    check(text.startswith('Better Pictavo') and text.endswith('\r\n'), 'README.txt starts with the title and ends a line')
    check('\n' not in text.replace('\r\n', ''), 'every line of README.txt ends with CR LF')
    lines = text.split('\r\n')[:-1]
    long = [f'{i + 1}: {len(line)}' for i, line in enumerate(lines) if len(line) > WIDTH]
    check(not long, f'no line of README.txt is over {WIDTH} columns (line: columns {long})')
    markup = [f'{i + 1}: {line}' for i, line in enumerate(lines)
              if line.startswith(('#', '|')) or '**' in line or '](' in line or '<!--' in line]
    # A backtick stands only inside a quoted log line, which may wrap: the
    # check goes by paragraph and list item.
    items, item = [], []
    for line in lines + ['']:
        if line.strip() == '' or re.match(r'^(- |\d+\. |  \* )', line):
            if item:
                items.append(' '.join(item))
            item = []
        if line.strip():
            item.append(line.strip())
    marks = [i for i in items if '`' in QUOTED.sub('', i)]
    check(not markup and not marks, f'README.txt has no Markdown: headings, tables, bold, links, markers or '
          f'code marks outside quoted log lines ({(markup + marks)[:3]})')


def rows(guide, first_header):
    """README.txt's rows of a table whose first column is first_header, each a dict of its fields:
    '  * {first header}: {value}', then '    {header}: {value}', wrapped lines indented by six."""
    out, row, last = [], None, None
    for line in guide.splitlines():
        first = re.match(r'^  \* ([^:]+): (.*)$', line)
        field = re.match(r'^    (\S[^:]*): (.*)$', line)
        if first:
            row = {first.group(1): first.group(2)} if first.group(1) == first_header else None
            if row is not None:
                out.append(row)
                last = first_header
        elif row is not None and field:
            last = field.group(1)
            row[last] = field.group(2)
        elif row is not None and line.startswith('      '):
            row[last] += ' ' + line.strip()
        else:
            row = None
    return out


def unquoted(cell):
    return '' if cell == '(none)' else cell


def defaults(guide_txt, settings_toml, log_file, *wrong_logs):
    guide = open(guide_txt, encoding='utf-8', newline='').read()
    plain_text(guide)
    written = tomllib.loads(open(settings_toml, encoding='utf-8').read())
    mod = {r['Key in [mod]']: unquoted(r.get('Default', '?')) for r in rows(guide, 'Key in [mod]')}
    keys = {r['Action']: unquoted(r.get('Default key', '?')) for r in rows(guide, 'Action') if r['Action'] != 'menu'}
    check(len(mod) > 0 and len(keys) > 0, f'the guide has its settings ({len(mod)}) and keys ({len(keys)}) tables')
    file_mod = {k: v for k, v in written.get('mod', {}).items() if k != 'keys_version'}
    check(mod == file_mod, f'the guide\'s [mod] defaults are the ones written: {mod} / {file_mod}')
    check(keys == written.get('keys', {}), f'the guide\'s default keys are the ones written: {keys} / '
          f'{written.get("keys", {})}')
    check(written.get('mod', {}).get('keys_version') == '4', 'the fresh file holds the keys version')

    text = ' '.join(guide.split())
    folder = file_mod.get('output_dir', '?')
    check(f'Screenshots: {folder} (your Pictures folder)' in text,
          f'the guide names the default screenshot folder {folder}')
    names = re.findall(r'named from the prefix, the date, the time and a counter: (\S+?)\.(?:\s|$)', text)
    pattern = re.escape(file_mod.get('prefix', '?')) + r'\d{8}_\d{6}_\d{3}\.' + re.escape(file_mod.get('format', '?'))
    check(len(names) == 1 and re.fullmatch(pattern, names[0]) is not None,
          f'the guide\'s example file name {names} has the default prefix and format')
    bound = re.findall(r'"action `take_screenshot` on (\w+)"', text)
    check(bound == [keys.get('take_screenshot')], f'the guide\'s example key line names the default key {bound}')

    log = open(log_file, encoding='utf-8', errors='replace').read().splitlines()
    first = re.sub(r'^\[\s*\d+\.\d{3}\] ', '', log[0]) if log else ''
    stated = re.findall(r'its first line \(after the time in brackets\) is "([^"]+)"', text)
    check(stated == [first], f'the first log line the guide states is the one a start writes: {stated} / {first!r}')

    # The key each action listens to, as the start logs it, is the one of the
    # guide's key table ("(none)" there, "(unbound)" in the log).
    every_key = {r['Action']: unquoted(r.get('Default key', '?')) for r in rows(guide, 'Action')}
    bound_at_start = {}
    for line in log:
        m = re.search(r'\] action `(\w+)` (?:on (.+)|\(unbound\))$', line)
        if m:
            bound_at_start[m.group(1)] = m.group(2) or ''
    guide_bound = {a: bound_at_start.get(a, '?') for a in every_key}
    check(every_key == guide_bound, f'the start binds the keys of the guide\'s key table: {every_key} / {guide_bound}')
    check(bound_at_start.get('console') == '', 'the console has no key at a first start, as the guide says')

    # The console's help lists exactly the commands of the guide's table.
    helped = [re.sub(r'^.*\] console: help: ', '', line) for line in log if '] console: help: ' in line]
    told = [c.split(' ')[0] for c in helped[0].split(', ')] if helped else []
    listed = []
    for r in rows(guide, 'Command'):
        for form in r['Command'].split(', '):
            name = form.strip('"').split(' ')[0]
            if name not in listed:
                listed.append(name)
    check(len(helped) == 1 and listed == told,
          f'the guide\'s console commands are the ones its help lists: {listed} / {told}')

    # The menu's pages the guide lists (by the row that opens them, with the
    # page's own title in brackets where it differs) are the ones the start's
    # walk through the menu showed, and nothing else.
    shown = []
    for line in log:
        m = re.search(r'\] menu: page "([^"]+)" \[', line)
        if m and m.group(1) != 'Console' and m.group(1) not in shown:
            shown.append(m.group(1))
    section = guide.replace('\r\n', '\n').split('\nThe menu\n', 1)[-1].split('\nThe console\n', 1)[0]
    pages = [m.group(2) or m.group(1) for m in
             re.finditer(r'^- ([^:(]+?)(?: \(the page "([^"]+)"\))?(?:, the first page)?:', section, re.M)]
    check(len(pages) == 4 and sorted(pages) == sorted(shown),
          f'the menu\'s pages the guide lists are the ones the menu shows: {pages} / {shown}')

    # Every whole line of the settings' problems and of the keys the guide
    # quotes (none with a {placeholder} or an ellipsis) is one that a start
    # wrote, on the wrong settings files of run.sh; so is the hint a path in
    # double quotes gets.
    logged = set()
    for path in (log_file,) + wrong_logs:
        for line in open(path, encoding='utf-8', errors='replace').read().splitlines():
            logged.add(re.sub(r'^\[\s*\d+\.\d{3}\] ', '', line))
    quoted = [q for q in re.findall(r'"((?:photo-screenshot: |config: |action `)[^"]+)"', text)
              if not re.search(r'\{|\.\.\.|\u2026', q)]
    unseen = [q for q in quoted if q not in logged]
    check(len(quoted) >= 6 and not unseen,
          f'the {len(quoted)} settings and key lines the guide quotes are written by a start (not written: {unseen})')
    hint = re.findall(r'its line ends with "(\([^"]+\))"', text)
    hinted = [line for line in logged if 'unknown escape' in line and hint and line.endswith(hint[0])]
    check(len(hint) == 1 and len(hinted) == 1, f'a path in double quotes gets the hint the guide quotes {hint}')


if __name__ == '__main__':
    if len(sys.argv) == 6 and sys.argv[1] == 'package':
        package(*sys.argv[2:])
    elif len(sys.argv) >= 5 and sys.argv[1] == 'defaults':
        defaults(*sys.argv[2:])
    else:
        sys.exit(__doc__)
    sys.exit(1 if failures else 0)
