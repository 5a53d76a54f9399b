#!/usr/bin/env python3
"""Checks the built mod DLL the way a loader that trusts nothing would.

The DLL must carry no imports, no entry point and no TLS callbacks, export
exactly the names the host looks up, and hold the link record ZELKOR_LINK on
a 4096-byte boundary with only its magic and version set.

Usage: check_pe.py DLL...
"""
import struct
import sys

EXPECTED_EXPORTS = {
    "ZELKOR_LINK", "ZELKOR_GAME_TABLE",
    "zelkor_input_hook", "zelkor_early_init", "zelkor_queue_action", "zelkor_unload",
    "memcpy", "memmove", "memset", "memcmp", "bcmp", "__CxxFrameHandler3", "_fltused",
}
DATA_EXPORTS = {"ZELKOR_LINK", "ZELKOR_GAME_TABLE", "_fltused"}
LINK_SIZE = 4328
LINK_HEAD = b"ZLKRLNK1" + struct.pack("<I", 2)

DIR_EXPORT, DIR_IMPORT, DIR_TLS, DIR_IAT, DIR_DELAY_IMPORT = 0, 1, 9, 12, 13
SCN_EXECUTE, SCN_WRITE = 0x20000000, 0x80000000


class PeError(Exception):
    pass


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = pe_offset + 4
        (self.machine, sections, _, _, _, opt_size, self.characteristics) = struct.unpack_from(
            "<HHIIIHH", data, coff)
        opt = coff + 20
        (magic,) = struct.unpack_from("<H", data, opt)
        if magic != 0x20B:
            raise PeError("not a PE32+ image (magic %#x)" % magic)
        (self.entry_point,) = struct.unpack_from("<I", data, opt + 16)
        (dir_count,) = struct.unpack_from("<I", data, opt + 108)
        self.dirs = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(dir_count)]
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            (flags,) = struct.unpack_from("<I", data, table + 40 * i + 36)
            self.sections.append({
                "name": name.rstrip(b"\0").decode("ascii", "replace"),
                "vsize": vsize, "rva": rva, "raw_size": raw_size, "raw_ptr": raw_ptr,
                "flags": flags,
            })

    def directory(self, index):
        return self.dirs[index] if index < len(self.dirs) else (0, 0)

    def section_of(self, rva):
        for s in self.sections:
            if s["rva"] <= rva < s["rva"] + max(s["vsize"], s["raw_size"]):
                return s
        raise PeError("RVA %#x is in no section" % rva)

    def read(self, rva, size):
        """Bytes as mapped: raw data where the file has it, zero fill after."""
        s = self.section_of(rva)
        start = rva - s["rva"]
        out = bytearray(size)
        present = max(0, min(size, s["raw_size"] - start))
        out[:present] = self.data[s["raw_ptr"] + start:s["raw_ptr"] + start + present]
        return bytes(out), present

    def c_string(self, rva):
        s = self.section_of(rva)
        at = s["raw_ptr"] + rva - s["rva"]
        end = self.data.index(b"\0", at)
        return self.data[at:end].decode("ascii")

    def exports(self):
        rva, size = self.directory(DIR_EXPORT)
        if rva == 0:
            return {}
        head, _ = self.read(rva, 40)
        (_, _, _, _, _, _, functions, names, functions_rva, names_rva, ordinals_rva) = struct.unpack(
            "<IIHHIIIIIII", head)
        if functions != names:
            raise PeError("%d exported functions but %d names (ordinal-only exports?)"
                          % (functions, names))
        name_rvas = struct.unpack("<%dI" % names, self.read(names_rva, 4 * names)[0])
        ordinals = struct.unpack("<%dH" % names, self.read(ordinals_rva, 2 * names)[0])
        addresses = struct.unpack("<%dI" % functions, self.read(functions_rva, 4 * functions)[0])
        result = {}
        for name_rva, ordinal in zip(name_rvas, ordinals):
            name = self.c_string(name_rva)
            if name in result:
                raise PeError("export %s appears twice" % name)
            target = addresses[ordinal]
            if rva <= target < rva + size:
                raise PeError("export %s is a forwarder" % name)
            result[name] = target
        return result


def check(path):
    with open(path, "rb") as f:
        image = Image(f.read())
    problems = []

    if image.machine != 0x8664:
        problems.append("machine %#x is not x86-64" % image.machine)
    if not image.characteristics & 0x2000:
        problems.append("not marked as a DLL")
    if image.entry_point != 0:
        problems.append("AddressOfEntryPoint is %#x, not 0" % image.entry_point)
    for index, what in ((DIR_IMPORT, "import directory"), (DIR_IAT, "import address table"),
                        (DIR_DELAY_IMPORT, "delay import directory"), (DIR_TLS, "TLS directory")):
        if image.directory(index) != (0, 0):
            problems.append("%s is not empty: RVA %#x size %#x" % ((what,) + image.directory(index)))

    exports = image.exports()
    names = set(exports)
    if names != EXPECTED_EXPORTS:
        if EXPECTED_EXPORTS - names:
            problems.append("missing exports: %s" % ", ".join(sorted(EXPECTED_EXPORTS - names)))
        if names - EXPECTED_EXPORTS:
            problems.append("unexpected exports: %s" % ", ".join(sorted(names - EXPECTED_EXPORTS)))
    for name, rva in sorted(exports.items()):
        if name not in EXPECTED_EXPORTS:
            continue
        flags = image.section_of(rva)["flags"]
        if name in DATA_EXPORTS:
            if flags & SCN_EXECUTE or not flags & SCN_WRITE:
                problems.append("%s is not in a writable data section" % name)
        elif not flags & SCN_EXECUTE:
            problems.append("%s is not in an executable section" % name)

    link = exports.get("ZELKOR_LINK")
    if link is not None:
        if link % 4096 != 0:
            problems.append("ZELKOR_LINK at RVA %#x is not 4096-aligned" % link)
        section = image.section_of(link)
        if link + LINK_SIZE > section["rva"] + section["vsize"]:
            problems.append("section %s ends before the %d bytes of ZELKOR_LINK"
                            % (section["name"], LINK_SIZE))
        record, present = image.read(link, LINK_SIZE)
        if present < len(LINK_HEAD):
            problems.append("ZELKOR_LINK's magic and version are not in the file")
        if record[:len(LINK_HEAD)] != LINK_HEAD:
            problems.append("ZELKOR_LINK starts with %r, not magic and version 2"
                            % record[:len(LINK_HEAD)])
        stray = [i for i in range(len(LINK_HEAD), LINK_SIZE) if record[i] != 0]
        if stray:
            problems.append("ZELKOR_LINK has %d non-zero bytes after its version (first at %d)"
                            % (len(stray), stray[0]))
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = False
    for path in argv[1:]:
        try:
            problems = check(path)
        except (PeError, OSError, struct.error, ValueError, IndexError) as e:
            problems = ["cannot read the image: %s" % e]
        for p in problems:
            print("%s: %s" % (path, p), file=sys.stderr)
        if problems:
            failed = True
        else:
            print("%s: PE layout ok" % path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
