// Windows without an import table: modules found in the loader's own list,
// functions found in their export tables, and whether the game's window is
// the one in front. Which functions are looked for where is the table of
// sys/windows_functions.h.
//
// Index
//   [SECTION] Loader layout
//   [SECTION] Module and export lookup
//   [SECTION] Windows function table
//   [SECTION] Seams
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {

// [SECTION] Loader layout
// The parts of the process environment block and the loader's records that
// the module walk reads (x64). Native tests build the same shapes in memory.

struct LoaderListEntry {  // LIST_ENTRY
  LoaderListEntry* next;
  LoaderListEntry* prev;
};

struct LoaderUnicodeString {  // UNICODE_STRING
  u16 length_bytes;           // without a terminator
  u16 capacity_bytes;
  u32 padding;
  u16* buffer;
};

struct LoaderModuleEntry {              // LDR_DATA_TABLE_ENTRY, the part we read
  LoaderListEntry load_order_links;     // 0
  LoaderListEntry memory_order_links;   // 16: the list the walk follows
  LoaderListEntry init_order_links;     // 32
  void* base;                           // 48: DllBase
  void* entry_point;                    // 56
  u64 image_size;                       // 64
  LoaderUnicodeString full_name;        // 72
  LoaderUnicodeString base_name;        // 88: "kernel32.dll"
};

struct LoaderData {                    // PEB_LDR_DATA
  u32 length;                          // 0
  u8 initialized;                      // 4
  void* ss_handle;                     // 8
  LoaderListEntry load_order;          // 16
  LoaderListEntry memory_order;        // 32: head of the list the walk follows
};

struct ProcessBlock {                  // PEB, up to the loader data pointer
  u8 flags[4];                         // 0
  void* mutant;                        // 8
  void* image_base;                    // 16
  LoaderData* loader;                  // 24
};

ZK_CHECK_OFFSET(LoaderModuleEntry, base, 48);
ZK_CHECK_OFFSET(LoaderModuleEntry, base_name, 88);
ZK_CHECK_OFFSET(LoaderData, memory_order, 32);
ZK_CHECK_OFFSET(ProcessBlock, loader, 24);
ZK_CHECK_SIZE(LoaderUnicodeString, 16);

// [SECTION] Module and export lookup

constexpr usize MODULE_WALK_LIMIT = 4096;  // entries followed before giving up
constexpr u32 FORWARD_DEPTH_LIMIT = 4;     // deepest forwarded lookup allowed

// Base address of the loaded module whose base name equals `name` ignoring
// the case of A to Z (a non-ASCII character in a module's name never
// matches); null when there is none.
void* find_module(Str name);

// Address of the function `name` (exact, case-sensitive) exported by the
// image at `module_base`, following forwarders into other loaded modules at
// most FORWARD_DEPTH_LIMIT deep; null when it cannot be found.
void* find_export(const void* module_base, Str name, u32 depth = 0);

// [SECTION] Windows function table
// The table itself is the System group of sys/windows_functions.h.

// Whether the foreground window belongs to this process. False without the
// Windows table.
bool game_is_foreground();

// [SECTION] Seams
// What the module walk asks of the world: the process block to walk. On
// Windows it is the thread's own; native programs have no loader list, so
// their default has none (nothing is found) and tests hand in a block of
// their own through module_seams() (a fresh load restores the default).
struct ModuleSeams {
  void* context;
  const ProcessBlock* (*process_block)(void* context);
};
ModuleSeams default_module_seams();
ModuleSeams& module_seams();

}  // namespace zelkor
