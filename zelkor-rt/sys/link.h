// Binary layout of the two records shared with the host (mod loader): the
// exported link record ZELKOR_LINK that the host fills, and the optional game
// table it hands over through ZELKOR_GAME_TABLE. Both are read by other
// binaries, so their layout is fixed here with size and offset checks.
#pragma once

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
  u32 mod_slot;                                // low 16: index; high 16: count (0 = 1)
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

static_assert(sizeof(LinkRecord) == 4328, "link record must be 4328 bytes");
static_assert(__builtin_offsetof(LinkRecord, host_ready) == 12, "host_ready at 12");
static_assert(__builtin_offsetof(LinkRecord, game_timestamp) == 40, "game_timestamp at 40");
static_assert(__builtin_offsetof(LinkRecord, alloc) == 48, "alloc at 48");
static_assert(__builtin_offsetof(LinkRecord, memcpy) == 80, "memcpy at 80");
static_assert(__builtin_offsetof(LinkRecord, frame_handler) == 112, "frame handler at 112");
static_assert(__builtin_offsetof(LinkRecord, get_current_thread_id) == 128, "thread id at 128");
static_assert(__builtin_offsetof(LinkRecord, get_module_file_name_w) == 224, "module name at 224");
static_assert(__builtin_offsetof(LinkRecord, embedded_config) == 232, "embedded config at 232");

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

static_assert(sizeof(GameTable) == 276, "game table must be 276 bytes");
static_assert(__builtin_offsetof(GameTable, import_cells) == 228, "import cells at 228");

// Game executable timestamp of the one supported build.
constexpr u32 SUPPORTED_GAME_TIMESTAMP = 0x6af783d4;

}  // namespace zelkor

// The exported records (defined once in sys/records.cpp).
extern "C" zelkor::LinkRecord ZELKOR_LINK;
extern "C" const zelkor::GameTable* ZELKOR_GAME_TABLE;
