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
//   [SECTION] Game language (profile places)
#pragma once

#include "zelkor-rt/base/types.h"
#include "zelkor-rt/sys/link.h"

namespace zelkor::game {

// Size of the fake game image the harness reserves; every offset below is
// inside it.
constexpr u64 IMAGE_SIZE = 0xAC00000;

// [SECTION] Import cells ---------------------------------------------------
// Built-in cells of the game's import table (used without a game table).
struct BuiltinImportCell {
  ImportCell slot;
  const char* module;  // documents where the cell belongs; not searched
  u32 offset;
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
constexpr NativeInfo GET_FINAL_RENDERED_CAM_COORD = {"GET_FINAL_RENDERED_CAM_COORD",
                                                     0x13d4be90acad1fda, 0x3cd2f10};
constexpr NativeInfo GET_FINAL_RENDERED_CAM_ROT = {"GET_FINAL_RENDERED_CAM_ROT", 0x7a22d9359fd97a42,
                                                   0x3cd3090};
constexpr NativeInfo GET_FINAL_RENDERED_CAM_FOV = {"GET_FINAL_RENDERED_CAM_FOV", 0xe1af7095fb508868,
                                                   0x3cd2fd0};
constexpr NativeInfo START_SHAPE_TEST_LOS_PROBE_SYNC = {"START_SHAPE_TEST_LOS_PROBE_SYNC",
                                                        0x5ce1aa79c886f927, 0x4462e00};
constexpr NativeInfo GET_SHAPE_TEST_RESULT = {"GET_SHAPE_TEST_RESULT", 0xaef704e212175383,
                                              0x445f390};
constexpr NativeInfo GET_INTERIOR_FROM_ENTITY = {"GET_INTERIOR_FROM_ENTITY", 0xa89b909e4be89767,
                                                 0x3e85e00};
constexpr NativeInfo GET_PED_DEATH_STATE = {"GET_PED_DEATH_STATE", 0x7b4746ad264ef619, 0x4bccc30};
constexpr NativeInfo GET_CURRENT_PED_WEAPON = {"GET_CURRENT_PED_WEAPON", 0x465fe2abc5781bb4,
                                               0x4a82950};
constexpr NativeInfo IS_PED_ARMED = {"IS_PED_ARMED", 0xf5c1568e3496f097, 0x4a89230};
constexpr NativeInfo GET_VEHICLE_MAX_PASSENGERS = {"GET_VEHICLE_MAX_PASSENGERS", 0xea19d1f9563aa0e3,
                                                   0x4a84370};
constexpr NativeInfo VEHICLE_SEAT_OCCUPANT = {"VEHICLE_SEAT_OCCUPANT", 0x8f49ac9944bf22dd,
                                              0x4a85110};
constexpr NativeInfo PED_APPLY_OUTFIT_REQUEST = {"PED_APPLY_OUTFIT_REQUEST", 0x33e80177b03da5b6,
                                                 0x3e82a30};
constexpr NativeInfo OUTFIT_REQUEST_IS_LOADED = {"OUTFIT_REQUEST_IS_LOADED", 0xfcb8dfe9665755db,
                                                 0x3e89020};

// Every native above, for the harness, which answers each at its handler
// offset. A native added above belongs in this list too.
constexpr const NativeInfo* ALL_NATIVES[] = {
    &GET_GAME_TIMER,           &GET_CLOCK_HOURS,
    &GET_CLOCK_MINUTES,        &GET_CLOCK_SECONDS,
    &SET_TIMECYCLE_MODIFIER,   &SET_TIMECYCLE_MODIFIER_STRENGTH,
    &CLEAR_TIMECYCLE_MODIFIER, &DISABLE_CONTROL_ACTION,
    &GET_FINAL_RENDERED_CAM_COORD, &GET_FINAL_RENDERED_CAM_ROT,
    &GET_FINAL_RENDERED_CAM_FOV,   &START_SHAPE_TEST_LOS_PROBE_SYNC,
    &GET_SHAPE_TEST_RESULT,    &GET_INTERIOR_FROM_ENTITY,
    &GET_PED_DEATH_STATE,      &GET_CURRENT_PED_WEAPON,
    &IS_PED_ARMED,             &GET_VEHICLE_MAX_PASSENGERS,
    &VEHICLE_SEAT_OCCUPANT,    &PED_APPLY_OUTFIT_REQUEST,
    &OUTFIT_REQUEST_IS_LOADED,
};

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
// Pool descriptor pointers by entity kind; kind 0 holds the player's ped.
constexpr u32 ENTITY_POOLS[5] = {0xABB6918, 0xABBE8C8, 0xABBE2E8, 0xA9EC938, 0xA4B9C40};
constexpr u32 POOL_KIND_COUNT = 5;
constexpr i32 POOL_MAX_ITEMS = 0x20000;        // item counts are used up to this
constexpr u32 POOL_HANDLE_FLAG_BITS = 0x7FE0000;  // flags bits that go into a handle

// What an ENTITY_POOLS cell points at.
struct PoolDescriptor {
  u64 items;        // address of item 0 (a game pointer, checked)
  u32 item_size;    // bytes per item, non-zero
  i32 item_count;
  u8 unused_16[24];
  u32* flags;       // one flags word per item
  u32 mask;         // an item is valid when all of these bits are set in its flags
  u32 unused_52;
};
static_assert(sizeof(PoolDescriptor) == 56, "pool descriptor is 56 bytes");
static_assert(__builtin_offsetof(PoolDescriptor, flags) == 40, "pool flags at 40");
static_assert(__builtin_offsetof(PoolDescriptor, mask) == 48, "pool mask at 48");

// [SECTION] Profile places (guarded) ------------------------------------------------
// Entries are added by the features that need them; each with its code bytes.
//
// Guard shape: the eight code bytes of every guarded function begin with
// EB 06 (a short jump over the next six bytes) followed by six marker bytes
// naming the function; the body follows at offset + 8. The first eight bytes
// are therefore fixed, the library can compare them before the first call,
// and the place is still callable from its first byte. (The harness writes
// 48 B8 <imm64> FF E0 - mov rax, target; jmp rax - as the body.)
struct GuardedFunction {
  const char* name;
  u32 offset;
  u8 code[8];  // first code bytes the library expects at game_base + offset
};

// Front-end sound player: a sound set is looked up by its 32-bit hash, a
// sound inside it by the sound's hash, and the sound is played as a
// front-end (non-positional) sound. Sets and sounds are opaque game objects;
// a null result means "no such set / sound" and plays nothing.
constexpr GuardedFunction SOUND_SET_FOR_HASH = {
    "sound set for hash", 0x1D3A6C0, {0xEB, 0x06, 'S', 'N', 'D', 'S', 'E', 'T'}};
constexpr GuardedFunction SOUND_IN_SET = {
    "sound in set", 0x1D3A8E0, {0xEB, 0x06, 'S', 'N', 'D', 'F', 'N', 'D'}};
constexpr GuardedFunction SOUND_PLAY_FRONTEND = {
    "play front-end sound", 0x1D3B140, {0xEB, 0x06, 'S', 'N', 'D', 'P', 'L', 'Y'}};
using SoundSetForHashFn = void*(ZK_WINAPI*)(u32 set_hash);        // set or null
using SoundInSetFn = void*(ZK_WINAPI*)(void* set, u32 sound_hash);  // sound or null
using SoundPlayFrontendFn = void(ZK_WINAPI*)(void* sound);

constexpr u32 FRONTEND_SOUND_SET = 0xC39B8368;  // the front-end sound set
constexpr u32 FRONTEND_SOUND_SUCCESS = 0x229093E8;
constexpr u32 FRONTEND_SOUND_ERROR = 0x94372832;

// Player ped: the player object (the pointer at PLAYER_POINTER) holds at
// PLAYER_PED a pointer to the local player's ped; both are game pointers and
// checked before they are followed. Inside the ped, at fixed offsets:
constexpr u32 PLAYER_PED = 0x08;     // in the player object: pointer to the ped
constexpr u32 PED_MODEL_ID = 0x18;   // u64: the ped's model identifier
constexpr u32 PED_FORWARD = 0x70;    // f32 x, f32 y: the direction the ped faces
constexpr u32 PED_POSITION = 0x90;   // f32 x, f32 y, f32 z: world position
constexpr u32 PED_MIN_SIZE = 0xA0;   // bytes a ped spans at least (covers the fields above)

constexpr u64 MODEL_JASON = 0xFBF1DAE41545B75D;
constexpr u64 MODEL_LUCIA = 0x6B13B6B43F959856;

// [SECTION] Game language (profile places) -------------------------------------------
// The game's own language: a table of the languages it knows, its settings
// object (whose block holds the current language id) and the routine that
// applies a changed settings block. The language switch compares the code
// bytes of the three functions below once before it reads anything (they
// are its build check; only the apply routine is called) and reads the data
// only through pointers that pass the game pointer check.
constexpr GuardedFunction LANGUAGE_TABLE_BUILD = {
    "language table builder", 0x1F4C2A0, {0xEB, 0x06, 'L', 'N', 'G', 'T', 'B', 'L'}};
constexpr GuardedFunction SETTINGS_CURRENT = {
    "current settings", 0x1F51D40, {0xEB, 0x06, 'S', 'E', 'T', 'C', 'U', 'R'}};
constexpr GuardedFunction SETTINGS_APPLY = {
    "settings apply", 0x1F52380, {0xEB, 0x06, 'S', 'E', 'T', 'A', 'P', 'L'}};

constexpr u32 LANGUAGE_TABLE = 0x8C31A50;   // pointer to the GameLanguageTable (null until built)
constexpr u32 GAME_SETTINGS = 0x8C31A58;    // pointer to the GameSettingsObject

constexpr u32 LANGUAGE_NAME_COUNT = 6;
constexpr u32 LANGUAGE_NAME_MAX = 64;        // printable ASCII characters before the NUL
constexpr u32 LANGUAGE_TABLE_MAX = 256;      // entries; the count is a power of two

// The names of a language, by index in GameLanguageEntry::names.
enum LanguageName : u32 {
  LANGUAGE_NAME_CODE = 0,     // "de"
  LANGUAGE_NAME_LOCALE = 1,   // "de-DE"
  LANGUAGE_NAME_ENGLISH = 2,  // "German"
  LANGUAGE_NAME_NATIVE = 3,   // "Deutsch", ASCII only
  LANGUAGE_NAME_TEXTS = 4,    // the stem of its text files ("german")
  LANGUAGE_NAME_AUDIO = 5,    // its audio bank ("de_vo")
};

struct GameLanguageEntry {
  u32 id;                           // +0: the game's language id; 0 marks an unused slot
  u8 offered;                       // +4: 1 when this edition offers the language by itself
  u8 unused_5[3];
  u64 names[LANGUAGE_NAME_COUNT];   // +8: pointers to NUL-terminated names (LanguageName)
};
static_assert(sizeof(GameLanguageEntry) == 56, "language entry is 56 bytes");
static_assert(__builtin_offsetof(GameLanguageEntry, names) == 8, "language names at 8");

struct GameLanguageTable {
  u64 entries;  // +0: address of entry 0
  u32 count;    // +8: entries, a power of two up to LANGUAGE_TABLE_MAX
  u32 unused_12;
};
static_assert(sizeof(GameLanguageTable) == 16, "language table header is 16 bytes");

// The settings block the game applies as a whole.
struct GameSettingsBlock {
  u32 language_id;  // +0: the language the game runs in
  u8 other[0x3C];   // the rest of the settings, handed back unchanged
};
static_assert(sizeof(GameSettingsBlock) == 0x40, "settings block is 64 bytes");

constexpr u32 SETTINGS_IDLE = 2;  // GameSettingsObject::state while no change is under way

struct GameSettingsObject {
  u32 state;                  // +0: SETTINGS_IDLE, or a change being loaded or saved
  u32 unused_4;
  GameSettingsBlock current;  // +8: what the game runs with
};
static_assert(sizeof(GameSettingsObject) == 0x48, "settings object is 72 bytes");
static_assert(__builtin_offsetof(GameSettingsObject, current) == 8, "current settings at 8");

// (settings object, a changed copy of its block): the game takes the copy
// over and reloads what the change touches.
using SettingsApplyFn = void(ZK_WINAPI*)(GameSettingsObject* settings, const GameSettingsBlock* wanted);

}  // namespace zelkor::game
