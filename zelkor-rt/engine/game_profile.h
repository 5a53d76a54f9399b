// The game profile: every place inside the supported game build (timestamp
// 0x6af783d4) that the library reaches, as an offset from game_base, with the
// calling shape of each game function. The harness (tools/) builds its fake
// game image from this same header, so the DLL and the stand-in game can never
// disagree about a place.
//
// Two kinds of entries:
//   * fixed places: given by the game build itself (natives, notice box, key
//     state, player pointer, pools, import cells);
//   * profile places: game services whose place we define for our profile
//     (sound player, player ped layout, ...). Each carries the first code
//     bytes of the function; the library compares them once before the first
//     call and turns the feature off with a log line when they differ.
//
// Sections:
//   [SECTION] Import cells
//   [SECTION] Natives
//   [SECTION] Notice box
//   [SECTION] Keyboard state
//   [SECTION] Player and pools
//   [SECTION] Profile places (guarded)
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor::game {

// Size of the fake game image the harness reserves; every offset below is
// inside it.
constexpr u64 IMAGE_SIZE = 0xAC00000;

// [SECTION] Import cells ---------------------------------------------------
// Built-in cells of the game's import table (used without a game table).
struct BuiltinImportCell {
  const char* function;
  const char* module;  // documents where the cell belongs; not searched
  u32 offset;
};
constexpr BuiltinImportCell BUILTIN_IMPORT_CELLS[] = {
    {"GetFileAttributesW", "api-ms-win-core-file-l1-1-0.dll", 0x6793950},
    {"CreateDirectoryW", "api-ms-win-core-file-l1-1-0.dll", 0x67938f8},
    {"DeleteFileW", "api-ms-win-core-file-l1-1-0.dll", 0x6793908},
    {"MoveFileExW", "api-ms-win-core-file-l2-1-0.dll", 0x6793d88},
    {"FindFirstFileW", "api-ms-win-core-file-l1-1-0.dll", 0x6793920},
    {"FindNextFileW", "api-ms-win-core-file-l1-1-0.dll", 0x6793928},
    {"FindClose", "api-ms-win-core-file-l1-1-0.dll", 0x6793918},
    {"VirtualAlloc", "api-ms-win-core-memory-l1-1-0.dll", 0x6793a68},
    {"VirtualQueryEx", "api-ms-win-core-memory-l1-1-0.dll", 0x6793a78},
    {"GetCurrentProcess", "api-ms-win-core-processthreads-l1-1-0.dll", 0x67934a8},
    {"LoadLibraryExW", "api-ms-win-core-libraryloader-l1-2-0.dll", 0x6793540},
    {"LoadLibraryExA", "api-ms-win-core-libraryloader-l1-2-0.dll", 0x6793538},
};

// [SECTION] Natives ----------------------------------------------------------
// Handlers take one argument, a pointer to the native call frame.
struct NativeCallFrame {
  u64* arguments;   // first argument slot
  u64* results;     // 8 result slots, zeroed before the call
  u32 argument_count;
  u32 result_count;  // 0, 1 or 2
};
static_assert(sizeof(NativeCallFrame) == 24, "native call frame is 24 bytes");
using NativeHandlerFn = void(ZK_WINAPI*)(NativeCallFrame* frame);

struct NativeInfo {
  const char* name;
  u64 hash;
  u32 handler;  // offset of the handler from game_base
};

constexpr NativeInfo GET_GAME_TIMER = {"GET_GAME_TIMER", 0x582c0998b0981713, 0x3e85810};
constexpr NativeInfo GET_CLOCK_HOURS = {"GET_CLOCK_HOURS", 0x3d4e6e6637d30df7, 0x3cd0e10};
constexpr NativeInfo GET_CLOCK_MINUTES = {"GET_CLOCK_MINUTES", 0x47dc2440b1e9ddce, 0x3cd0e60};
constexpr NativeInfo GET_CLOCK_SECONDS = {"GET_CLOCK_SECONDS", 0x9d4a0f7f49efe541, 0x3cd0f00};
constexpr NativeInfo SET_TIMECYCLE_MODIFIER = {"SET_TIMECYCLE_MODIFIER", 0xdf6b189febc2f881,
                                               0x3c16530};
constexpr NativeInfo SET_TIMECYCLE_MODIFIER_STRENGTH = {"SET_TIMECYCLE_MODIFIER_STRENGTH",
                                                        0x3ab3c0c80248b363, 0x3c16580};
constexpr NativeInfo CLEAR_TIMECYCLE_MODIFIER = {"CLEAR_TIMECYCLE_MODIFIER", 0x29cb6e04f1c0b50d,
                                                 0x3c066f0};
constexpr NativeInfo DISABLE_CONTROL_ACTION = {"DISABLE_CONTROL_ACTION", 0xf863094301664992,
                                               0x4bc94f0};

// [SECTION] Notice box ---------------------------------------------------------
constexpr u32 NOTICE_OBJECT = 0x78AEF28;     // pointer to the game's notice box (null early)
constexpr u32 NOTICE_SHOW = 0x225CA60;       // (notice, text)
constexpr u32 NOTICE_SHOW_FOR = 0x225CAA0;   // (notice, seconds as f32, text)
constexpr u32 NOTICE_CLEAR = 0x225D2C0;      // (notice, 4)
using NoticeShowFn = void(ZK_WINAPI*)(void* notice, const char* text);
using NoticeShowForFn = void(ZK_WINAPI*)(void* notice, f32 seconds, const char* text);
using NoticeClearFn = void(ZK_WINAPI*)(void* notice, u32 what);

// [SECTION] Keyboard state -------------------------------------------------------
constexpr u32 KEY_STATE_ARRAYS = 0x9AB17E8;  // two 256-byte arrays
constexpr u32 KEY_STATE_COUNTER = 0x9AB1AE8;  // u32; lowest bit selects the current array

// [SECTION] Player and pools -------------------------------------------------------
constexpr u32 PLAYER_POINTER = 0xAB56E38;  // non-null while the game has a player
constexpr u32 ENTITY_POOLS[5] = {0xABB6918, 0xABBE8C8, 0xABBE2E8, 0xA9EC938, 0xA4B9C40};

// [SECTION] Profile places (guarded) ------------------------------------------------
// Entries are added by the features that need them; each with its code bytes.
struct GuardedFunction {
  const char* name;
  u32 offset;
  u8 code[8];  // first code bytes the library expects at game_base + offset
};

}  // namespace zelkor::game
