// Binary layout of the two records shared with the host (mod loader): the
// exported link record ZELKOR_LINK that the host fills, and the optional game
// table it hands over through ZELKOR_GAME_TABLE. Both are read by other
// binaries, so their layout is fixed here with size and offset checks.
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/types.h"

namespace zelkor {

// Host function shapes (Windows x64 calling convention). Every slot of the
// record holds the address of an 8-byte cell that holds the entry address;
// the library reads the cell again at every call.
using HostAllocFn = void*(ZK_WINAPI*)(u64 size);
using HostFreeFn = void(ZK_WINAPI*)(void* block);
using HostReallocFn = void*(ZK_WINAPI*)(void* block, u64 size);
using HostAbortFn = void(ZK_WINAPI*)();
using HostMemcpyFn = void*(ZK_WINAPI*)(void* dst, const void* src, u64 n);
using HostMemsetFn = void*(ZK_WINAPI*)(void* dst, i32 value, u64 n);
using HostMemcmpFn = i32(ZK_WINAPI*)(const void* a, const void* b, u64 n);
using HostThreadIdFn = u32(ZK_WINAPI*)();
using HostSleepFn = void(ZK_WINAPI*)(u32 ms);
using HostLockFn = void(ZK_WINAPI*)(u64* lock_word);
using HostCounterFn = i32(ZK_WINAPI*)(i64* out);
using HostDebugOutFn = void(ZK_WINAPI*)(const char* text);
using HostCreateFileWFn = void*(ZK_WINAPI*)(const u16* path, u32 access, u32 share, void* security,
                                            u32 disposition, u32 attributes, void* template_file);
using HostReadFileFn = i32(ZK_WINAPI*)(void* file, void* buffer, u32 size, u32* read,
                                       void* overlapped);
using HostWriteFileFn = i32(ZK_WINAPI*)(void* file, const void* buffer, u32 size, u32* written,
                                        void* overlapped);
using HostFlushFileFn = i32(ZK_WINAPI*)(void* file);
using HostCloseHandleFn = i32(ZK_WINAPI*)(void* handle);
using HostModuleFileNameWFn = u32(ZK_WINAPI*)(void* module, u16* buffer, u32 size);

template <typename Fn>
using Cell = Fn*;  // pointer to the host's 8-byte cell holding the function

constexpr char LINK_MAGIC[8] = {'Z', 'L', 'K', 'R', 'L', 'N', 'K', '1'};
constexpr u32 LINK_VERSION = 2;
constexpr usize EMBEDDED_CONFIG_SIZE = 4096;

struct LinkRecord {
  char magic[8];                               // "ZLKRLNK1", written by the library
  u32 version;                                 // 2, written by the library
  u32 host_ready;                              // non-zero once the host filled the record
  u64 game_base;                               // load address of the game's executable
  u64 game_handler;                            // the game's own cheat-input handler
  u64 unused_32;                               // not read
  u32 game_timestamp;                          // link timestamp of the game executable
  u32 mod_slot;                                // 44, low 16: index; high 16: count (0 = 1)
  Cell<HostAllocFn> alloc;                     // 48
  Cell<HostFreeFn> free;                       // 56
  Cell<HostReallocFn> realloc;                 // 64
  Cell<HostAbortFn> abort;                     // 72, must not return
  Cell<HostMemcpyFn> memcpy;                   // 80
  Cell<HostMemcpyFn> memmove;                  // 88
  Cell<HostMemsetFn> memset;                   // 96
  Cell<HostMemcmpFn> memcmp;                   // 104
  Cell<void*> frame_handler;                   // 112, __CxxFrameHandler3
  u64 unused_120;                              // not read
  Cell<HostThreadIdFn> get_current_thread_id;  // 128
  Cell<HostSleepFn> sleep;                     // 136, always called with 1
  Cell<HostLockFn> lock;                       // 144, AcquireSRWLockExclusive semantics
  Cell<HostLockFn> unlock;                     // 152
  Cell<HostCounterFn> query_performance_counter;    // 160
  Cell<HostCounterFn> query_performance_frequency;  // 168
  Cell<HostDebugOutFn> output_debug_string_a;  // 176
  Cell<HostCreateFileWFn> create_file_w;       // 184
  Cell<HostReadFileFn> read_file;              // 192
  Cell<HostWriteFileFn> write_file;            // 200
  Cell<HostFlushFileFn> flush_file_buffers;    // 208
  Cell<HostCloseHandleFn> close_handle;        // 216
  Cell<HostModuleFileNameWFn> get_module_file_name_w;  // 224
  char embedded_config[EMBEDDED_CONFIG_SIZE];  // 232, UTF-8 up to the first NUL
};

ZK_CHECK_SIZE(LinkRecord, 4328);
ZK_CHECK_OFFSET(LinkRecord, host_ready, 12);
ZK_CHECK_OFFSET(LinkRecord, game_timestamp, 40);
ZK_CHECK_OFFSET(LinkRecord, mod_slot, 44);
ZK_CHECK_OFFSET(LinkRecord, alloc, 48);
ZK_CHECK_OFFSET(LinkRecord, memcpy, 80);
ZK_CHECK_OFFSET(LinkRecord, frame_handler, 112);
ZK_CHECK_OFFSET(LinkRecord, get_current_thread_id, 128);
ZK_CHECK_OFFSET(LinkRecord, get_module_file_name_w, 224);
ZK_CHECK_OFFSET(LinkRecord, embedded_config, 232);

// The slot value the host writes into mod_slot: the mod's index among the
// mods it loaded in its low 16 bits, their number in the high 16 (0 is read
// as 1, a mod loaded alone).
constexpr u32 mod_slot_index(u32 slot) { return slot & 0xFFFF; }
constexpr u32 mod_slot_count(u32 slot) { return (slot >> 16) == 0 ? 1 : slot >> 16; }
// The slot value of mod `index` of `count` (as the host packs it).
constexpr u32 mod_slot_value(u32 index, u32 count) { return (index & 0xFFFF) | (count << 16); }

constexpr char GAME_TABLE_MAGIC[8] = {'Z', 'L', 'K', 'R', 'G', 'T', 'B', '1'};
constexpr u32 GAME_TABLE_VERSION = 1;

// The game's import cells, in the order of GameTable::import_cells. The second
// column: whether the resolver looks the function up through a game table
// (FindClose has its slot in the layout but is not).
#define ZK_IMPORT_CELLS(X)       \
  X(GetFileAttributesW, true)    \
  X(CreateDirectoryW, true)      \
  X(DeleteFileW, true)           \
  X(MoveFileExW, true)           \
  X(FindFirstFileW, true)        \
  X(FindNextFileW, true)         \
  X(FindClose, false)            \
  X(VirtualAlloc, true)          \
  X(VirtualQueryEx, true)        \
  X(GetCurrentProcess, true)     \
  X(LoadLibraryExW, true)        \
  X(LoadLibraryExA, true)

enum ImportCell : u32 {
#define ZK_IMPORT_ID(name, through_table) IMPORT_##name,
  ZK_IMPORT_CELLS(ZK_IMPORT_ID)
#undef ZK_IMPORT_ID
  IMPORT_COUNT,
};
static_assert(IMPORT_COUNT == 12, "twelve import cells");

struct ImportCellInfo {
  const char* function;      // exact, case-sensitive
  bool through_game_table;
};
constexpr ImportCellInfo IMPORT_CELLS[IMPORT_COUNT] = {
#define ZK_IMPORT_INFO(name, through_table) {#name, through_table},
    ZK_IMPORT_CELLS(ZK_IMPORT_INFO)
#undef ZK_IMPORT_INFO
};

struct GameTable {
  char magic[8];               // "ZLKRGTB1"
  u32 version;                 // 1
  u8 unused_12[216];           // not read
  u32 import_cells[IMPORT_COUNT];  // offsets from game_base; 0 = not available
};

ZK_CHECK_SIZE(GameTable, 276);
ZK_CHECK_OFFSET(GameTable, import_cells, 228);

// Game executable timestamp of the one supported build.
constexpr u32 SUPPORTED_GAME_TIMESTAMP = 0x6af783d4;

// The cells of the supported build's import table, used when the host hands
// over no game table (the game profile, engine/game_profile.h, names them for
// the harness's fake game too).
struct BuiltinImportCell {
  ImportCell slot;
  const char* module;  // documents where the cell belongs; not searched
  u32 offset;          // from game_base
  constexpr const char* function() const { return IMPORT_CELLS[slot].function; }
};
constexpr BuiltinImportCell BUILTIN_IMPORT_CELLS[] = {
    {IMPORT_GetFileAttributesW, "api-ms-win-core-file-l1-1-0.dll", 0x6793950},
    {IMPORT_CreateDirectoryW, "api-ms-win-core-file-l1-1-0.dll", 0x67938f8},
    {IMPORT_DeleteFileW, "api-ms-win-core-file-l1-1-0.dll", 0x6793908},
    {IMPORT_MoveFileExW, "api-ms-win-core-file-l2-1-0.dll", 0x6793d88},
    {IMPORT_FindFirstFileW, "api-ms-win-core-file-l1-1-0.dll", 0x6793920},
    {IMPORT_FindNextFileW, "api-ms-win-core-file-l1-1-0.dll", 0x6793928},
    {IMPORT_FindClose, "api-ms-win-core-file-l1-1-0.dll", 0x6793918},
    {IMPORT_VirtualAlloc, "api-ms-win-core-memory-l1-1-0.dll", 0x6793a68},
    {IMPORT_VirtualQueryEx, "api-ms-win-core-memory-l1-1-0.dll", 0x6793a78},
    {IMPORT_GetCurrentProcess, "api-ms-win-core-processthreads-l1-1-0.dll", 0x67934a8},
    {IMPORT_LoadLibraryExW, "api-ms-win-core-libraryloader-l1-2-0.dll", 0x6793540},
    {IMPORT_LoadLibraryExA, "api-ms-win-core-libraryloader-l1-2-0.dll", 0x6793538},
};

}  // namespace zelkor

// The exported records (defined once in sys/records.cpp).
extern "C" zelkor::LinkRecord ZELKOR_LINK;
extern "C" const zelkor::GameTable* ZELKOR_GAME_TABLE;
