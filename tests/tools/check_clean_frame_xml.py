#!/usr/bin/env python3
"""Reads the clean frame's modifier file with Python's own XML reader and
checks what the game would take from it: the root and its version, three
modifiers in file order with their attributes, and each one's parameters
with their two values.
    check_clean_frame_xml.py FILE"""
import sys
import xml.etree.ElementTree as ET

VIGNETTE = [('postfx_vignette_intensity', '0.000000 0.000000')]
DOF = [
    ('postfx_dof_override_fnumber_blend', '1.000000 0.000000'),
    ('postfx_dof_fnumber', '64.000000 0.000000'),
    ('postfx_dof_max_plane_coc', '0.000000 0.000000'),
    ('postfx_dof_max_plane_start_dist', '0.000000 0.000000'),
    ('postfx_dof_max_plane_end_dist', '10000.000000 0.000000'),
    ('postfx_ptfx_dof', '0.000000 0.000000'),
]
MODIFIERS = [
    ('zelkor_ndv_no_vignette', VIGNETTE),
    ('zelkor_ndv_no_dof', DOF),
    ('zelkor_ndv_both', VIGNETTE + DOF),
]
ATTRIBUTES = {'description': '', 'groupApplyTag': 'final', 'localApplyIndex': '0', 'userFlags': '0'}


def problems(path):
    data = open(path, 'rb').read()
    if not data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'):
        yield 'the declaration is not the first line'
    if b'\r' in data or not data.endswith(b'\n'):
        yield 'line ends are not LF with one after the last line'
    root = ET.fromstring(data)
    if root.tag != 'timecycle_modifier_data' or root.attrib != {'version': '1.000000'}:
        yield f'root {root.tag} {root.attrib}'
    found = [(m.get('name'), m) for m in root]
    if [name for name, _ in found] != [name for name, _ in MODIFIERS]:
        yield f'modifiers {[name for name, _ in found]}'
    for (name, params), (_, element) in zip(MODIFIERS, found):
        if element.tag != 'modifier':
            yield f'{name}: element {element.tag}'
        extra = {k: v for k, v in element.attrib.items() if k != 'name'}
        if extra != ATTRIBUTES:
            yield f'{name}: attributes {extra}'
        got = [(p.tag, (p.text or '').strip()) for p in element]
        if got != params:
            yield f'{name}: parameters {got}'
        for p in element:
            if len(p) or p.attrib:
                yield f'{name}: {p.tag} has children or attributes'


def main():
    found = list(problems(sys.argv[1]))
    for p in found:
        print('clean frame file: ' + p)
    if not found:
        print(f'clean frame file: {sys.argv[1]} reads as three modifiers with their parameters')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
