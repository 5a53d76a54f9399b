// Windows without an import table: modules found in the loader's own list,
// functions found in their export tables, the table of Windows functions the
// framework calls, and the per-frame keyboard snapshot with the hotkey test.
//
// Index
//   [SECTION] Loader layout
//   [SECTION] Module and export lookup
//   [SECTION] Windows function table
//   [SECTION] Keyboard
//   [SECTION] Test seams
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/keys.h"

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

static_assert(__builtin_offsetof(LoaderModuleEntry, base) == 48, "DllBase at 48");
static_assert(__builtin_offsetof(LoaderModuleEntry, base_name) == 88, "BaseDllName at 88");
static_assert(__builtin_offsetof(LoaderData, memory_order) == 32, "memory order list at 32");
static_assert(__builtin_offsetof(ProcessBlock, loader) == 24, "loader data at 24");
static_assert(sizeof(LoaderUnicodeString) == 16, "UNICODE_STRING is 16 bytes");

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

using VirtualAllocFn = void*(ZK_WINAPI*)(void* address, u64 size, u32 type, u32 protect);
using VirtualFreeFn = i32(ZK_WINAPI*)(void* address, u64 size, u32 type);
using VirtualProtectFn = i32(ZK_WINAPI*)(void* address, u64 size, u32 protect, u32* old);
using FlushInstructionCacheFn = i32(ZK_WINAPI*)(void* process, const void* address, u64 size);
using GetCurrentProcessFn = void*(ZK_WINAPI*)();
using GetCurrentProcessIdFn = u32(ZK_WINAPI*)();
using GetEnvironmentVariableWFn = u32(ZK_WINAPI*)(const u16* name, u16* buffer, u32 size);
using GetAsyncKeyStateFn = i16(ZK_WINAPI*)(i32 vk);
using GetForegroundWindowFn = void*(ZK_WINAPI*)();
using GetWindowThreadProcessIdFn = u32(ZK_WINAPI*)(void* window, u32* process_id);
using GetWindowLongPtrWFn = i64(ZK_WINAPI*)(void* window, i32 index);
using SetWindowLongPtrWFn = i64(ZK_WINAPI*)(void* window, i32 index, i64 value);
using CallWindowProcWFn = i64(ZK_WINAPI*)(void* proc, void* window, u32 message, u64 wparam,
                                          i64 lparam);

// Slots 0..6 come from kernelbase.dll (then kernel32.dll), 7..12 from user32.dll.
struct WindowsTable {
  VirtualAllocFn virtual_alloc;                          // 0
  VirtualFreeFn virtual_free;                            // 1
  VirtualProtectFn virtual_protect;                      // 2
  FlushInstructionCacheFn flush_instruction_cache;       // 3
  GetCurrentProcessFn get_current_process;               // 4
  GetCurrentProcessIdFn get_current_process_id;          // 5
  GetEnvironmentVariableWFn get_environment_variable_w;  // 6
  GetAsyncKeyStateFn get_async_key_state;                // 7
  GetForegroundWindowFn get_foreground_window;           // 8
  GetWindowThreadProcessIdFn get_window_thread_process_id;  // 9
  GetWindowLongPtrWFn get_window_long_ptr_w;             // 10
  SetWindowLongPtrWFn set_window_long_ptr_w;             // 11
  CallWindowProcWFn call_window_proc_w;                  // 12
};
constexpr usize WINDOWS_TABLE_SLOTS = 13;
static_assert(sizeof(WindowsTable) == WINDOWS_TABLE_SLOTS * 8, "one pointer per slot");

// Exported names, in slot order.
extern const char* const WINDOWS_TABLE_NAMES[WINDOWS_TABLE_SLOTS];

// The table, built on first use from any thread (all thirteen functions or
// nothing); null while "user32.dll" is not loaded at that first use or any
// function is missing, and from then on for this mapping of the library.
const WindowsTable* windows_table();

// [SECTION] Keyboard

// 256 bytes by virtual-key code; bit 7 set means the key is down.
struct KeySnapshot {
  u8 keys[256];
};

// Whether the foreground window belongs to this process. False without the
// Windows table.
bool game_is_foreground();

// The keys down now: from GetAsyncKeyState while the game is in the
// foreground, else from the game's own key-state buffer (all up when there is
// no game to read).
KeySnapshot snapshot();

// Key code (0..85 of the key-name table) down in the snapshot; Shift, Ctrl
// and Alt also count when only their left or right variant is down.
bool key_down(const KeySnapshot& keys, u8 code);

// The hotkey's key is down and Ctrl, Shift and Alt are each down exactly
// when the hotkey asks for them.
bool hotkey_matches(const KeySnapshot& keys, Hotkey hotkey);

// [SECTION] Test seams
// Native programs have no loader list and no game: tests hand in a process
// block of their own and may watch the game's key-state counter being read.

// The block find_module walks instead of the thread's own (null: none, so
// nothing is found). Windows builds ignore it.
void set_process_block_for_tests(const ProcessBlock* block);
// Forgets the built table, as a fresh mapping of the library would.
void reset_windows_table_for_tests();
// How many times the table was built (not served) since the last reset.
u32 windows_table_builds_for_tests();
// Replaces the read of the game's key-state counter (null: the plain read).
using KeyCounterReader = u32 (*)(const volatile u32* counter);
void set_key_counter_reader_for_tests(KeyCounterReader reader);

}  // namespace zelkor
