// System function resolver and memory query. A cell of the game's import
// table holds the address the Windows loader bound for the game, so reading
// it gives us the function without an import of our own. The cells come from
// the game table when the host hands one over, else from the supported
// build's known offsets, else (any other build) from the game image's own
// import table, looked up by the function's name.
#include "zelkor-rt/sys/resolver.h"

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/sys/game_table.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/pe_image.h"
#include "zelkor-rt/sys/windows_constants.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {

namespace {

// [SECTION] Resolver ------------------------------------------------------------

Opt<void*> read_cell(const LinkRecord* link, u32 offset) {
  if (offset == 0) return none;
  // A host that left game_base empty has no game image to read cells from.
  if (link->game_base < 0x10000 || (link->game_base & 7) != 0) return none;
  const u64* cell = reinterpret_cast<const u64*>(link->game_base + offset);
  u64 address = __atomic_load_n(cell, __ATOMIC_RELAXED);
  if (address == 0) return none;
  return reinterpret_cast<void*>(address);
}

// Offsets of the cells found in the image's import table, per import cell:
// 0 not looked up yet, NO_CELL none there. Looked up once per load (two
// threads may both look; they find the same).
constexpr u32 NO_CELL = 1;  // no import cell lies inside the image's headers
ZK_PER_LOAD u32 g_image_cells[IMPORT_COUNT];

// The resolver has no memory query yet (it is what finds one): the image's
// headers and import table are read inside the image the loader mapped whole.
bool inside_the_mapped_image(u64, usize) { return true; }

Opt<void*> image_cell(const LinkRecord* link, u32 slot) {
  u32 offset = __atomic_load_n(&g_image_cells[slot], __ATOMIC_ACQUIRE);
  if (offset == 0) {
    PeImage image;
    if (link->game_base >= 0x10000 && (link->game_base & 7) == 0 &&
        read_pe_image(link->game_base, inside_the_mapped_image, image))
      offset = find_import_cell(image, IMPORT_CELLS[slot].function, inside_the_mapped_image);
    if (offset == 0) offset = NO_CELL;
    __atomic_store_n(&g_image_cells[slot], offset, __ATOMIC_RELEASE);
  }
  return offset == NO_CELL ? none : read_cell(link, offset);
}

// [SECTION] Memory query ----------------------------------------------------------

// MEMORY_BASIC_INFORMATION of 64-bit Windows.
struct MemoryBasicInformation {
  u64 base_address;
  u64 allocation_base;
  u32 allocation_protect;
  u16 partition_id;
  u16 padding_22;
  u64 region_size;
  u32 state;
  u32 protect;
  u32 type;
  u32 padding_44;
};
ZK_CHECK_SIZE(MemoryBasicInformation, 48);
ZK_CHECK_OFFSET(MemoryBasicInformation, region_size, 24);
ZK_CHECK_OFFSET(MemoryBasicInformation, state, 32);
ZK_CHECK_OFFSET(MemoryBasicInformation, protect, 36);

// The reply must reach past `protect` for the record to be usable.
constexpr usize MIN_REPLY = 40;

}  // namespace

Opt<void*> resolve_system_function(Str name) {
  const LinkRecord* link = host_link();
  if (link == nullptr) return none;
  if (const GameTable* table = accepted_game_table()) {
    for (u32 slot = 0; slot < IMPORT_COUNT; ++slot)
      if (IMPORT_CELLS[slot].through_game_table && name == Str(IMPORT_CELLS[slot].function))
        return read_cell(link, table->import_cells[slot]);
    return none;
  }
  if (link->game_timestamp == SUPPORTED_GAME_TIMESTAMP) {
    for (const BuiltinImportCell& cell : BUILTIN_IMPORT_CELLS)
      if (name == Str(cell.function())) return read_cell(link, cell.offset);
    return none;
  }
  for (u32 slot = 0; slot < IMPORT_COUNT; ++slot)
    if (name == Str(IMPORT_CELLS[slot].function)) return image_cell(link, slot);
  return none;
}

Opt<MemoryRegion> query_memory(u64 address) {
  // Without a ready host link nothing is tried, so a query made before the
  // host is ready does not count as a failed resolution for the rest of the
  // mapping; a failed resolution is remembered and not retried.
  const MemoryQueryFunctions* f = memory_query_functions();
  if (f == nullptr) return none;
  MemoryBasicInformation info = {};
  usize reply = f->VirtualQueryEx(f->GetCurrentProcess(), reinterpret_cast<const void*>(address),
                                  &info, sizeof info);
  if (reply < MIN_REPLY) return none;
  return MemoryRegion{info.base_address, info.region_size, info.protect,
                      info.state == win::MEM_COMMIT};
}

}  // namespace zelkor
