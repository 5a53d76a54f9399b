// System function resolver and memory query. A cell of the game's import
// table holds the address the Windows loader bound for the game, so reading
// it gives us the function without an import of our own.
#include "zelkor-rt/sys/resolver.h"

#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/sys/entry.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

// [SECTION] Resolver ------------------------------------------------------------

// Names of GameTable::import_cells, in slot order. FindClose has a slot but is
// never looked up through the table.
constexpr const char* TABLE_FUNCTIONS[IMPORT_COUNT] = {
    "GetFileAttributesW", "CreateDirectoryW", "DeleteFileW",   "MoveFileExW",
    "FindFirstFileW",     "FindNextFileW",    nullptr,         "VirtualAlloc",
    "VirtualQueryEx",     "GetCurrentProcess", "LoadLibraryExW", "LoadLibraryExA",
};
static_assert(IMPORT_FindClose == 6, "FindClose slot");

Opt<void*> read_cell(const LinkRecord* link, u32 offset) {
  if (offset == 0) return none;
  // A host that left game_base empty has no game image to read cells from.
  if (link->game_base < 0x10000 || (link->game_base & 7) != 0) return none;
  const u64* cell = reinterpret_cast<const u64*>(link->game_base + offset);
  u64 address = __atomic_load_n(cell, __ATOMIC_RELAXED);
  if (address == 0) return none;
  return reinterpret_cast<void*>(address);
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
static_assert(sizeof(MemoryBasicInformation) == 48, "region record is 48 bytes");
static_assert(__builtin_offsetof(MemoryBasicInformation, region_size) == 24, "size at 24");
static_assert(__builtin_offsetof(MemoryBasicInformation, state) == 32, "state at 32");
static_assert(__builtin_offsetof(MemoryBasicInformation, protect) == 36, "protect at 36");

constexpr u32 MEM_COMMIT = 0x1000;
// The reply must reach past `protect` for the record to be usable.
constexpr usize MIN_REPLY = 40;

using VirtualQueryExFn = usize(ZK_WINAPI*)(void* process, const void* address,
                                          MemoryBasicInformation* buffer, usize length);
using GetCurrentProcessFn = void*(ZK_WINAPI*)();

enum : u8 { QUERY_UNRESOLVED = 0, QUERY_READY = 1, QUERY_FAILED = 2 };
u8 g_query_state;
VirtualQueryExFn g_virtual_query_ex;
GetCurrentProcessFn g_get_current_process;

// Resolves the two functions once; a failure is remembered.
bool query_functions_ready() {
  u8 state = __atomic_load_n(&g_query_state, __ATOMIC_ACQUIRE);
  if (state != QUERY_UNRESOLVED) return state == QUERY_READY;
  // Two threads may both get here; they resolve the same cells.
  Opt<void*> query = resolve_system_function("VirtualQueryEx");
  Opt<void*> process = resolve_system_function("GetCurrentProcess");
  if (query && process) {
    __atomic_store_n(&g_virtual_query_ex, reinterpret_cast<VirtualQueryExFn>(*query),
                     __ATOMIC_RELAXED);
    __atomic_store_n(&g_get_current_process, reinterpret_cast<GetCurrentProcessFn>(*process),
                     __ATOMIC_RELAXED);
    __atomic_store_n(&g_query_state, u8(QUERY_READY), __ATOMIC_RELEASE);
    return true;
  }
  __atomic_store_n(&g_query_state, u8(QUERY_FAILED), __ATOMIC_RELEASE);
  return false;
}

}  // namespace

Opt<void*> resolve_system_function(Str name) {
  const LinkRecord* link = host_link();
  if (link == nullptr) return none;
  if (const GameTable* table = accepted_game_table()) {
    for (u32 slot = 0; slot < IMPORT_COUNT; ++slot)
      if (TABLE_FUNCTIONS[slot] != nullptr && name == Str(TABLE_FUNCTIONS[slot]))
        return read_cell(link, table->import_cells[slot]);
    return none;
  }
  if (link->game_timestamp != SUPPORTED_GAME_TIMESTAMP) return none;
  for (const game::BuiltinImportCell& cell : game::BUILTIN_IMPORT_CELLS)
    if (name == Str(cell.function)) return read_cell(link, cell.offset);
  return none;
}

Opt<MemoryRegion> query_memory(u64 address) {
  // Checked first so that a query made before the host is ready does not
  // count as a failed resolution for the rest of the mapping.
  if (!host_link_present()) return none;
  if (!query_functions_ready()) return none;
  VirtualQueryExFn query = __atomic_load_n(&g_virtual_query_ex, __ATOMIC_RELAXED);
  GetCurrentProcessFn process = __atomic_load_n(&g_get_current_process, __ATOMIC_RELAXED);
  MemoryBasicInformation info = {};
  usize reply = query(process(), reinterpret_cast<const void*>(address), &info, sizeof info);
  if (reply < MIN_REPLY) return none;
  return MemoryRegion{info.base_address, info.region_size, info.protect,
                      info.state == MEM_COMMIT};
}

void reset_memory_query_for_tests() {
  __atomic_store_n(&g_query_state, u8(QUERY_UNRESOLVED), __ATOMIC_RELEASE);
}

}  // namespace zelkor
