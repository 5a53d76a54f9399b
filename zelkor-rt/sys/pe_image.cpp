/*
 * Parses the headers of a PE image already mapped in memory and finds the import cell of a named
 * function in it. read_pe_image must succeed first, since find_import_cell starts from the
 * import_rva and image_size it stores. Both read through Reader, which checks every access against
 * a limit and the caller's ReadableFn before copying.
 */
#include "zelkor-rt/sys/pe_image.h"

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/mem.h"

namespace zelkor {

namespace {

constexpr u32 FIRST_PAGE = 0x1000;
constexpr u32 NAME_MAX = 256;

// A reader of the image that never leaves it.
struct Reader {
  u64 base;
  u64 limit;  // bytes from the base that may be read
  ReadableFn readable;

  template <typename T>
  bool read(u64 offset, T& out) const {
    // Ruling out offset > limit first keeps the subtraction from wrapping. With limit 0x1000, a
    // u32 at 0xFFC passes and one at 0xFFD fails.
    if (offset > limit || sizeof(T) > limit - offset || !readable(base + offset, sizeof(T))) return false;
    mem_copy(&out, reinterpret_cast<const void*>(base + offset), sizeof(T));
    return true;
  }
};

// The NUL-terminated name at `offset` equals `wanted` (exact).
bool name_is(const Reader& r, u64 offset, Str wanted) {
  if (wanted.size() >= NAME_MAX) return false;
  // Runs one past the name to require the NUL, so a longer name with the same prefix does not
  // match.
  for (usize i = 0; i <= wanted.size(); ++i) {
    char c;
    if (!r.read(offset + i, c)) return false;
    if (i == wanted.size()) return c == '\0';
    if (c != wanted[i]) return false;
  }
  return false;
}

}  // namespace

bool read_pe_image(u64 base, ReadableFn readable, PeImage& out) {
  mem_set(&out, 0, sizeof out);
  out.base = base;
  // Only the first page is readable until the headers give the image size.
  Reader r{base, FIRST_PAGE, readable};
  u16 mz = 0, magic = 0, sections = 0, optional_size = 0;
  u32 pe_offset = 0, signature = 0;
  if (!r.read(0, mz) || mz != 0x5A4D || !r.read(0x3C, pe_offset) || pe_offset >= FIRST_PAGE)
    return false;
  u64 file_header = u64(pe_offset) + 4;
  u64 optional = file_header + 20;
  if (!r.read(pe_offset, signature) || signature != 0x00004550 || !r.read(file_header + 2, sections) ||
      !r.read(file_header + 4, out.timestamp) || !r.read(file_header + 16, optional_size) ||
      !r.read(optional, magic) || magic != 0x20B || !r.read(optional + 56, out.image_size) ||
      out.image_size < FIRST_PAGE)
    return false;
  r.limit = out.image_size;
  u32 directories = 0;
  // The import directory is data directory 1.
  if (r.read(optional + 108, directories) && directories >= 2) {
    // A failed read leaves the zero from mem_set, which find_import_cell takes as no imports.
    r.read(optional + 112 + 8, out.import_rva);
    r.read(optional + 112 + 12, out.import_size);
  }
  u64 table = optional + optional_size;
  for (u32 i = 0; i < sections && out.section_count < PE_SECTIONS_MAX; ++i) {
    u64 at = table + u64(i) * 40;
    PeSection s{};
    if (!r.read(at + 8, s.size) || !r.read(at + 12, s.address) || !r.read(at + 36, s.characteristics))
      return false;
    if (s.address >= out.image_size) continue;
    // With image_size 0x5000, a section at 0x4000 of size 0x3000 is cut to 0x1000.
    if (s.size > out.image_size - s.address) s.size = out.image_size - s.address;
    out.sections[out.section_count++] = s;
  }
  return true;
}

u32 find_import_cell(const PeImage& image, Str function, ReadableFn readable) {
  if (image.import_rva == 0 || image.image_size == 0) return 0;
  Reader r{image.base, image.image_size, readable};
  for (u32 i = 0; i < PE_IMPORT_DESCRIPTORS_MAX; ++i) {
    PeImportDescriptor d;
    if (!r.read(u64(image.import_rva) + u64(i) * sizeof d, d)) return 0;
    if (d.name == 0 && d.first_thunk == 0) return 0;
    // The loader overwrites first_thunk's entries with addresses, so the names come from the
    // original table when there is one.
    u32 names = d.original_first_thunk ? d.original_first_thunk : d.first_thunk;
    for (u32 k = 0; k < PE_IMPORT_THUNKS_MAX; ++k) {
      u64 entry = 0;
      if (!r.read(u64(names) + u64(k) * 8, entry) || entry == 0) break;
      if (entry & PE_IMPORT_BY_ORDINAL) continue;
      // A hint/name entry: a 16-bit hint, then the name.
      if (entry > 0xFFFFFFFFull || !name_is(r, entry + 2, function)) continue;
      // Both tables share the index: first_thunk 0x2000 and k = 3 give 0x2018. The DLL's name is
      // not compared, so the first match in any module wins.
      u64 cell = u64(d.first_thunk) + u64(k) * 8;
      if (cell + 8 > image.image_size) return 0;
      return u32(cell);
    }
  }
  return 0;
}

}  // namespace zelkor
