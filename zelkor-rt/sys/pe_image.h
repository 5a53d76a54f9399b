// The headers of the game's mapped image: its timestamp, size, sections and
// import table, read at game_base. Every read stays inside the image
// (SizeOfImage, once known; the first page before that) and goes through a
// `readable` check of the caller's, so a torn or missing header gives
// "not an image" rather than a fault.
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

// Whether `size` bytes at `address` may be read.
using ReadableFn = bool (*)(u64 address, usize size);

constexpr u32 PE_SECTIONS_MAX = 32;            // sections read at most
constexpr u32 PE_SECTION_EXECUTE = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
constexpr u32 PE_SECTION_CODE = 0x00000020;     // IMAGE_SCN_CNT_CODE

// The import directory's layout, shared by every reader of an import table.
constexpr u64 PE_IMPORT_BY_ORDINAL = 1ull << 63;  // IMAGE_ORDINAL_FLAG64 in a thunk
constexpr u32 PE_IMPORT_DESCRIPTORS_MAX = 4096;   // descriptors read at most
constexpr u32 PE_IMPORT_THUNKS_MAX = 65536;       // thunks read at most per module

struct PeImportDescriptor {  // IMAGE_IMPORT_DESCRIPTOR
  u32 original_first_thunk;
  u32 time_date_stamp;
  u32 forwarder_chain;
  u32 name;
  u32 first_thunk;
};
ZK_CHECK_SIZE(PeImportDescriptor, 20);

struct PeSection {
  u32 address;  // VirtualAddress (offset from the base)
  u32 size;     // VirtualSize, clipped to the image
  u32 characteristics;
};

struct PeImage {
  u64 base;
  u32 timestamp;      // the file header's TimeDateStamp
  u32 image_size;     // SizeOfImage
  u32 import_rva;     // the import directory, 0 when there is none
  u32 import_size;
  u32 section_count;  // sections read (at most PE_SECTIONS_MAX)
  PeSection sections[PE_SECTIONS_MAX];

  bool is_code(u32 i) const {
    return (sections[i].characteristics & (PE_SECTION_EXECUTE | PE_SECTION_CODE)) != 0;
  }
};

// "MZ", the PE signature, a 64-bit optional header; false otherwise.
bool read_pe_image(u64 base, ReadableFn readable, PeImage& out);

// The offset from the base of the import cell bound to `function`, imported
// by name (from any module, the first such import); 0 when it has none.
u32 find_import_cell(const PeImage& image, Str function, ReadableFn readable);

}  // namespace zelkor
