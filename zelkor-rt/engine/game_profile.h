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
// On any other build the places are found by their code: every place has a
// signature ("Places and their signatures", at the end), searched in the
// game image's code section (engine/game_places.h).
//
// Sections:
//   [SECTION] Code shapes
//   [SECTION] Import cells
//   [SECTION] Natives
//   [SECTION] Native registration
//   [SECTION] Notice box
//   [SECTION] Keyboard state
//   [SECTION] Player and pools
//   [SECTION] Profile places (guarded)
//   [SECTION] Controls
//   [SECTION] Game pads
//   [SECTION] Game language (profile places)
//   [SECTION] Movie store (guarded)
//   [SECTION] Timecycle modifiers and data files (guarded)
//   [SECTION] Player utilities (guarded)
//   [SECTION] Places and their signatures
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/types.h"
#include "zelkor-rt/sys/link.h"

namespace zelkor::game {

// Size of the fake game image the harness reserves; every offset below is
// inside it.
constexpr u64 IMAGE_SIZE = 0xAC00000;

// [SECTION] Code shapes --------------------------------------------------------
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

// Routines checked by longer first bytes than the guarded places: a short
// jump over a marker naming the routine, the body after it.
struct CheckedRoutine {
  const char* name;
  u32 offset;
  u8 length;    // bytes compared
  u8 code[16];  // the first `length` bytes the library expects
};

// Code that refers to a data place, in the profile's shape: a short jump
// over a marker naming the place, then lea rax, [rip + displacement]:
// EB 06 <6 marker bytes> 48 8D 05 <disp32>. On another build a data place is
// found through it (the displacement leads to the place).
struct DataReference {
  const char* name;  // the data place's name
  u32 data;          // the data place (supported build)
  u32 offset;        // where the referring code begins (supported build)
  u8 code[8];        // its first bytes: EB 06 and the marker
};
constexpr u8 DATA_REFERENCE_LEA[3] = {0x48, 0x8D, 0x05};  // lea rax, [rip + disp32]
constexpr u32 DATA_REFERENCE_SIZE = 8 + 3 + 4;

// [SECTION] Import cells ---------------------------------------------------
// Built-in cells of the game's import table (used without a game table). They
// stand in for the game table the host may hand over, so they are defined
// beside its layout in sys/link.h; named here with every other place.
using zelkor::BuiltinImportCell;
using zelkor::BUILTIN_IMPORT_CELLS;

// [SECTION] Natives ----------------------------------------------------------
// Handlers take one argument, a pointer to the native call frame.
struct NativeCallFrame {
  u64* arguments;   // first argument slot
  u64* results;     // 8 result slots, zeroed before the call
  u32 argument_count;
  u32 result_count;  // 0, 1 or 2
};
ZK_CHECK_SIZE(NativeCallFrame, 24);
using NativeHandlerFn = void(ZK_WINAPI*)(NativeCallFrame* frame);

// A handler begins with a short jump over the instruction that loads the
// native's own hash: EB 0A, then 48 B9 <hash, 8 bytes> (mov rcx, hash), the
// body at offset 12. A handler found through the game's native registration
// (another build) is used only when it shows these first bytes and this
// instruction; on the supported build the call does not consult them.
constexpr u8 NATIVE_HASH_LOAD[2] = {0x48, 0xB9};  // mov rcx, imm64: the hash follows
constexpr u8 NATIVE_HASH_LOAD_AT = 2;
constexpr u8 NATIVE_BODY_AT = 12;

struct NativeInfo {
  const char* name;
  u64 hash;
  u32 handler;       // offset of the handler from game_base
  u8 code[8];        // the handler's first code bytes
  u8 hash_load_at;   // where the instruction loading the hash begins in it
  u8 hash_load[2];   // that instruction's opcode bytes; the hash follows them
};

constexpr NativeInfo native(const char* name, u64 hash, u32 handler) {
  return NativeInfo{name,
                    hash,
                    handler,
                    {0xEB, u8(NATIVE_BODY_AT - 2), NATIVE_HASH_LOAD[0], NATIVE_HASH_LOAD[1], u8(hash),
                     u8(hash >> 8), u8(hash >> 16), u8(hash >> 24)},
                    NATIVE_HASH_LOAD_AT,
                    {NATIVE_HASH_LOAD[0], NATIVE_HASH_LOAD[1]}};
}

constexpr NativeInfo GET_GAME_TIMER = native("GET_GAME_TIMER", 0x582c0998b0981713, 0x3e85810);
constexpr NativeInfo GET_CLOCK_HOURS = native("GET_CLOCK_HOURS", 0x3d4e6e6637d30df7, 0x3cd0e10);
constexpr NativeInfo GET_CLOCK_MINUTES = native("GET_CLOCK_MINUTES", 0x47dc2440b1e9ddce, 0x3cd0e60);
constexpr NativeInfo GET_CLOCK_SECONDS = native("GET_CLOCK_SECONDS", 0x9d4a0f7f49efe541, 0x3cd0f00);
constexpr NativeInfo SET_TIMECYCLE_MODIFIER = native("SET_TIMECYCLE_MODIFIER", 0xdf6b189febc2f881,
                                               0x3c16530);
constexpr NativeInfo SET_TIMECYCLE_MODIFIER_STRENGTH = native("SET_TIMECYCLE_MODIFIER_STRENGTH",
                                                        0x3ab3c0c80248b363, 0x3c16580);
constexpr NativeInfo CLEAR_TIMECYCLE_MODIFIER = native("CLEAR_TIMECYCLE_MODIFIER", 0x29cb6e04f1c0b50d,
                                                 0x3c066f0);
constexpr NativeInfo DISABLE_CONTROL_ACTION = native("DISABLE_CONTROL_ACTION", 0xf863094301664992,
                                               0x4bc94f0);
// The camera natives take no argument but _ROT's rotation order (an int, 2)
// and leave a vector in the first three result slots, one f32 in the low
// half of each: COORD the world position, ROT pitch, roll and yaw in degrees
// (yaw about the up axis, 0 looking along +y), FOV the vertical field of view
// in degrees in slot 0. The line-of-sight probe takes from, to (three f32
// each), a flags mask, an entity to ignore and options, and gives a shape
// test handle; GET_SHAPE_TEST_RESULT takes the handle and four pointers (hit
// as i32, end point and surface normal as three f32 padded to 16 bytes
// apiece, the entity hit as i32) and gives 2 once the result is there.
constexpr NativeInfo GET_FINAL_RENDERED_CAM_COORD = native("GET_FINAL_RENDERED_CAM_COORD",
                                                     0x13d4be90acad1fda, 0x3cd2f10);
constexpr NativeInfo GET_FINAL_RENDERED_CAM_ROT = native("GET_FINAL_RENDERED_CAM_ROT", 0x7a22d9359fd97a42,
                                                   0x3cd3090);
constexpr NativeInfo GET_FINAL_RENDERED_CAM_FOV = native("GET_FINAL_RENDERED_CAM_FOV", 0xe1af7095fb508868,
                                                   0x3cd2fd0);
constexpr NativeInfo START_SHAPE_TEST_LOS_PROBE_SYNC = native("START_SHAPE_TEST_LOS_PROBE_SYNC",
                                                        0x5ce1aa79c886f927, 0x4462e00);
constexpr NativeInfo GET_SHAPE_TEST_RESULT = native("GET_SHAPE_TEST_RESULT", 0xaef704e212175383,
                                              0x445f390);
constexpr NativeInfo GET_INTERIOR_FROM_ENTITY = native("GET_INTERIOR_FROM_ENTITY", 0xa89b909e4be89767,
                                                 0x3e85e00);
constexpr NativeInfo GET_PED_DEATH_STATE = native("GET_PED_DEATH_STATE", 0x7b4746ad264ef619, 0x4bccc30);
constexpr NativeInfo GET_CURRENT_PED_WEAPON = native("GET_CURRENT_PED_WEAPON", 0x465fe2abc5781bb4,
                                               0x4a82950);
constexpr NativeInfo IS_PED_ARMED = native("IS_PED_ARMED", 0xf5c1568e3496f097, 0x4a89230);
constexpr NativeInfo GET_VEHICLE_MAX_PASSENGERS = native("GET_VEHICLE_MAX_PASSENGERS", 0xea19d1f9563aa0e3,
                                                   0x4a84370);
constexpr NativeInfo VEHICLE_SEAT_OCCUPANT = native("VEHICLE_SEAT_OCCUPANT", 0x8f49ac9944bf22dd,
                                              0x4a85110);
constexpr NativeInfo PED_APPLY_OUTFIT_REQUEST = native("PED_APPLY_OUTFIT_REQUEST", 0x33e80177b03da5b6,
                                                 0x3e82a30);
constexpr NativeInfo OUTFIT_REQUEST_IS_LOADED = native("OUTFIT_REQUEST_IS_LOADED", 0xfcb8dfe9665755db,
                                                 0x3e89020);

// How the player's natives are called (each with one result unless said):
//   GET_PED_DEATH_STATE(ped) -> i32: 0 alive, 1 dying, 2 dead
//   GET_INTERIOR_FROM_ENTITY(entity) -> i32: the interior's id, 0 outside
//   GET_CURRENT_PED_WEAPON(ped) -> u32: the weapon's hash, WEAPON_UNARMED for none
//   IS_PED_ARMED(ped, ARMED_ANY_WEAPON) -> bool
//   GET_VEHICLE_MAX_PASSENGERS(vehicle) -> i32: seats beside the driver's
//   VEHICLE_SEAT_OCCUPANT(vehicle, seat) -> i32: the ped handle in the seat
//     (SEAT_DRIVER, then 0 up to the passengers less one), 0 when free
// Handles are entity handles (entity_handle, natives.h).
constexpr u32 WEAPON_UNARMED = 0xA2719263;
constexpr u32 ARMED_ANY_WEAPON = 7;  // IS_PED_ARMED's flags: melee, guns and thrown
constexpr i32 SEAT_DRIVER = -1;
constexpr i32 SEATS_MAX = 16;  // passenger seats read at most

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
constexpr u32 NATIVE_COUNT = sizeof(ALL_NATIVES) / sizeof(ALL_NATIVES[0]);

// [SECTION] Native registration -------------------------------------------------
// The game registers every native it has, by hash, in one object of its own
// data: NATIVE_REGISTRATION (a data place) holds the address and number of
// its entries, each a hash and the absolute address of the native's handler.
// On another build the natives above are looked up there by hash; the
// supported build calls them at their fixed offsets.
constexpr u32 NATIVE_REGISTRATION = 0x7C40000;
constexpr u32 NATIVE_REGISTRATION_MAX = 0x10000;  // entries read at most

struct NativeRegistration {
  u64 entries;  // address of `count` NativeRegistrationEntry (a game pointer, checked)
  u32 count;
  u32 unused_12;
};
ZK_CHECK_SIZE(NativeRegistration, 16);

struct NativeRegistrationEntry {
  u64 hash;
  u64 handler;  // absolute address of the handler
};
ZK_CHECK_SIZE(NativeRegistrationEntry, 16);

// [SECTION] Notice box ---------------------------------------------------------
// The notice functions are fixed places of the supported build, called
// there without a check; on another build they are found by their code and
// must show these first bytes.
constexpr u32 NOTICE_OBJECT = 0x78AEF28;     // pointer to the game's notice box (null early)
constexpr GuardedFunction NOTICE_SHOW = {     // (notice, text)
    "notice show", 0x225CA60, {0xEB, 0x06, 'N', 'O', 'T', 'S', 'H', 'W'}};
constexpr GuardedFunction NOTICE_SHOW_FOR = {  // (notice, seconds as f32, text)
    "notice show for", 0x225CAA0, {0xEB, 0x06, 'N', 'O', 'T', 'F', 'O', 'R'}};
constexpr GuardedFunction NOTICE_CLEAR = {     // (notice, 4)
    "notice clear", 0x225D2C0, {0xEB, 0x06, 'N', 'O', 'T', 'C', 'L', 'R'}};
using NoticeShowFn = void(ZK_WINAPI*)(void* notice, const char* text);
using NoticeShowForFn = void(ZK_WINAPI*)(void* notice, f32 seconds, const char* text);
using NoticeClearFn = void(ZK_WINAPI*)(void* notice, u32 what);

// [SECTION] Keyboard state -------------------------------------------------------
constexpr u32 KEY_STATE_ARRAYS = 0x9AB17E8;  // two 256-byte arrays
constexpr u32 KEY_STATE_COUNTER = 0x9AB1AE8;  // u32; lowest bit selects the current array

// [SECTION] Player and pools -------------------------------------------------------
constexpr u32 PLAYER_POINTER = 0xAB56E38;  // non-null while the game has a player
// Pool descriptor pointers by entity kind; kind 0 holds the peds (the
// player's among them), kind 1 the vehicles.
constexpr u32 ENTITY_POOLS[5] = {0xABB6918, 0xABBE8C8, 0xABBE2E8, 0xA9EC938, 0xA4B9C40};
constexpr u32 POOL_KIND_COUNT = 5;
constexpr u32 POOL_PEDS = 0;
constexpr u32 POOL_VEHICLES = 1;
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
ZK_CHECK_SIZE(PoolDescriptor, 56);
ZK_CHECK_OFFSET(PoolDescriptor, flags, 40);
ZK_CHECK_OFFSET(PoolDescriptor, mask, 48);

// [SECTION] Profile places (guarded) ------------------------------------------------
// Entries are added by the features that need them; each with its code
// bytes in the guard shape ("Code shapes").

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
constexpr u32 PED_VEHICLE = 0xA0;    // pointer to the vehicle (an item of pool 1) the ped is in,
                                     // null on foot; read on its own (past PED_MIN_SIZE)

constexpr u64 MODEL_JASON = 0xFBF1DAE41545B75D;
constexpr u64 MODEL_LUCIA = 0x6B13B6B43F959856;

// [SECTION] Controls ------------------------------------------------------------------
// While a menu is up the game's own controls are held back: the local
// player's controls object, disabled for a number of frames, and every
// control action disabled one by one through DISABLE_CONTROL_ACTION.
//
// The two routines are checked by longer first bytes than the guarded places
// (13 and 14; "Code shapes"). Both take the controls table global (its
// address) as third argument.
constexpr CheckedRoutine PLAYER_CONTROLS = {
    "PLAYER_CONTROLS", 0x2A41F30, 13,
    {0xEB, 0x0B, 'P', 'L', 'A', 'Y', 'E', 'R', 'C', 'T', 'R', 'L', 'S'}};
constexpr CheckedRoutine CONTROLS_DISABLE_ALL_FOR = {
    "CONTROLS_DISABLE_ALL_FOR", 0x2A42A10, 14,
    {0xEB, 0x0C, 'D', 'I', 'S', 'A', 'B', 'L', 'E', 'C', 'T', 'R', 'L', 'S'}};
constexpr u32 CONTROLS_TABLE = 0x7A1D3B0;  // the controls table global
// The local player's controls object (player 0), or null.
using PlayerControlsFn = void*(ZK_WINAPI*)(u32 player, u32 reserved, void* controls_table);
using ControlsDisableAllForFn = void(ZK_WINAPI*)(void* controls, u32 frames, void* controls_table);
constexpr u32 CONTROLS_DISABLE_FRAMES = 120;

// The control actions DISABLE_CONTROL_ACTION is called with (0, action, 1).
constexpr u32 CONTROL_ACTION_COUNT = 144;
constexpr u32 CONTROL_ACTIONS[CONTROL_ACTION_COUNT] = {
    0x4CF871D0, 0xD2EE3B1E, 0x82196002, 0x3ABBE990, 0x2F655CF1, 0x3EABFB7E,
    0x4CEA17FA, 0xE76DCCFF, 0xF5276872, 0x03C885B4, 0x118B2139, 0x91A0A166,
    0xBE5FFAE4, 0xCCCF17C2, 0x1D843A0F, 0x2C5A57BB, 0x3A26F354, 0xE28BC41B,
    0xF17A61F8, 0x0F859E0E, 0x1DD73AB1, 0x9E19BB38, 0xABB2D66A, 0xC6DA0CB8,
    0xE3B84780, 0xF4896922, 0xE6B5CD9F, 0xF71E6E70, 0x0A4194B6, 0x1C74B91C,
    0x2BFB5829, 0x3E29FC86, 0x515922E4, 0x63AEC78F, 0xD46B2A46, 0xFA1A75A4,
    0xE7F9D107, 0xF9C3749A, 0x0B7C980C, 0x114FA3B2, 0x214F43B1, 0x330CE72C,
    0x44C40A9A, 0x566AADE7, 0xB08E6C7D, 0xA1D8CF12, 0xB0356BCF, 0x558AB67B,
    0x43901286, 0x78DD7D20, 0x672BD9BD, 0x0CA124A5, 0xFDD28708, 0x2C4E63FF,
    0xDF9ECB89, 0xD7F13C2E, 0xC2821150, 0x9C9B4583, 0xCCE82620, 0x7F578AFC,
    0xB17F6F4B, 0x61F3D035, 0x9420B48E, 0x465A1902, 0x232853A3, 0x0C3FA5D2,
    0x06849A5C, 0x0FB52CC1, 0xF9FB014D, 0xC2E01318, 0xDD89486A, 0xA65F5A13,
    0xD8AF3EB6, 0x79FC814E, 0x045D1745, 0xBF598D3F, 0xCD8C29A4, 0xC51D98CB,
    0xCB73A577, 0xA2A9D3E0, 0xB6DAFC42, 0x703DEF09, 0x7EB88BFE, 0x4BC22612,
    0x0C341F4B, 0x5681B3E5, 0x67BF5660, 0x3FA3862D, 0x5135A951, 0xAB6FDDC4,
    0xACBAE05A, 0x84BB105B, 0x9700B4E6, 0xD41D2F1E, 0x01F60BDB, 0x3437705D,
    0x22794CE1, 0x6544D21B, 0x56D73540, 0x08AC98EC, 0x7A54FC3B, 0xA241CC14,
    0x8FF2A776, 0x41B40AFA, 0x20D970ED, 0x128AD450, 0x4B17C555, 0x3DD5AAD1,
    0x779B9E5C, 0x5A5263CA, 0x921F5363, 0x84E138E7, 0xBE932C4E, 0xA16BF1FC,
    0x32498DD9, 0x9B9D607F, 0x8EE6C712, 0x88FEBB42, 0x7B551FEF, 0xE4B0F2A9,
    0xBFE1A90B, 0xB2080D58, 0x1B7AE03C, 0x0DA64493, 0x08743F67, 0xF6859B8A,
    0xC92540CA, 0xC0772F6E, 0xAD4A8915, 0xA3837583, 0x922FD2DC, 0x855DB938,
    0x768F1B9B, 0x4C3DC6F9, 0x725E1525, 0x5BFDE865, 0x4EDF4E28, 0x389A219E,
    0x2B748753, 0x166C5CEF, 0x0791BF3A, 0xF5CF1BB5, 0xE2FCF611, 0xD16152DA,
};

// [SECTION] Game pads --------------------------------------------------------------------
// The game's own pad objects: up to five slots, each a pointer cell (null for
// an empty slot) to an object recognised by its type marker and connected byte.
constexpr u32 GAME_PADS = 0x7A1E000;  // GAME_PAD_SLOTS pointer cells
constexpr u32 GAME_PAD_SLOTS = 5;
constexpr u32 GAME_PAD_TYPE = 0x44415047;  // "GPAD" read as a little-endian u32
struct GamePadObject {
  u32 type;        // GAME_PAD_TYPE
  u8 connected;    // non-zero while a controller is connected
  u8 unused_5[3];
  u16 buttons;     // bits 2..15: GAME_PAD_BUTTON_BITS
  u16 unused_10;
  f32 stick_x;     // left stick, -1 .. 1, right positive
  f32 stick_y;     // left stick, -1 .. 1, down positive
};
ZK_CHECK_SIZE(GamePadObject, 20);
// The XInput bit of each game pad button bit from 2 to 15: left shoulder,
// right shoulder, Y, B, A, X, Back, L3, R3, Start, D-pad up, right, down, left.
constexpr u16 GAME_PAD_BUTTON_BITS[16] = {
    0,      0,      0x0100, 0x0200, 0x8000, 0x2000, 0x1000, 0x4000,
    0x0020, 0x0040, 0x0080, 0x0010, 0x0001, 0x0008, 0x0002, 0x0004,
};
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
ZK_CHECK_SIZE(GameLanguageEntry, 56);
ZK_CHECK_OFFSET(GameLanguageEntry, names, 8);

struct GameLanguageTable {
  u64 entries;  // +0: address of entry 0
  u32 count;    // +8: entries, a power of two up to LANGUAGE_TABLE_MAX
  u32 unused_12;
};
ZK_CHECK_SIZE(GameLanguageTable, 16);

// The settings block the game applies as a whole.
struct GameSettingsBlock {
  u32 language_id;  // +0: the language the game runs in
  u8 other[0x3C];   // the rest of the settings, handed back unchanged
};
ZK_CHECK_SIZE(GameSettingsBlock, 0x40);

constexpr u32 SETTINGS_IDLE = 2;  // GameSettingsObject::state while no change is under way

struct GameSettingsObject {
  u32 state;                  // +0: SETTINGS_IDLE, or a change being loaded or saved
  u32 unused_4;
  GameSettingsBlock current;  // +8: what the game runs with
};
ZK_CHECK_SIZE(GameSettingsObject, 0x48);
ZK_CHECK_OFFSET(GameSettingsObject, current, 8);

// (settings object, a changed copy of its block): the game takes the copy
// over and reloads what the change touches.
using SettingsApplyFn = void(ZK_WINAPI*)(GameSettingsObject* settings, const GameSettingsBlock* wanted);

// [SECTION] Movie store (guarded) ----------------------------------------------------
// The game's UI movie player keeps its movies in one store. A cell at
// MOVIE_STORE points at it (null before the game made it); the store is
// recognised by its type marker. Scenes are numbered by the caller; a scene
// holds one movie instance, which the store draws once it is attached.
constexpr u32 MOVIE_STORE = 0x7B2C4E0;          // pointer cell: the movie store, or null
constexpr u32 MOVIE_STORE_TYPE = 0x5453564D;    // "MVST" read as a little-endian u32
constexpr u32 MOVIE_VIEWS_EXAMINED = 256;       // views looked at for the largest
constexpr u32 MOVIE_VIEW_SIDE_MAX = 16384;      // a view counts with both sides in 1..this

struct MovieStoreObject {
  u32 type;          // MOVIE_STORE_TYPE
  u32 slots_used;    // movie slots taken
  u32 slot_count;    // movie slots there are
  u32 view_count;    // entries of views
  u64 ui;            // the game's UI object; 0 until the UI is up
  u64 loader;        // the movie loader; 0 until it is up
  u64 views;         // address of view_count pointers to MovieViewObject (entries may be 0)
};
ZK_CHECK_SIZE(MovieStoreObject, 40);
ZK_CHECK_OFFSET(MovieStoreObject, ui, 16);
ZK_CHECK_OFFSET(MovieStoreObject, views, 32);

struct MovieViewObject {
  u32 width;   // the view's size in pixels
  u32 height;
};
ZK_CHECK_SIZE(MovieViewObject, 8);

// A typed argument of a root function call: kind, then the value in the
// second eight bytes (a string is a pointer to NUL-terminated UTF-8, valid
// for the call).
enum MovieValueKind : u32 {
  MOVIE_VALUE_NULL = 0,
  MOVIE_VALUE_BOOL = 1,    // low byte 0 or 1
  MOVIE_VALUE_I32 = 2,
  MOVIE_VALUE_U32 = 3,
  MOVIE_VALUE_DOUBLE = 4,
  MOVIE_VALUE_STRING = 5,
};
struct MovieValueRecord {
  u32 kind;  // MovieValueKind
  u32 reserved;
  u64 bits;  // i32/u32 in the low half, a double's bits, or the string's address
};
ZK_CHECK_SIZE(MovieValueRecord, 16);
ZK_CHECK_OFFSET(MovieValueRecord, bits, 8);

// Results of the store's calls that can end more than one way.
constexpr u32 MOVIE_SCENE_CREATED = 0, MOVIE_SCENE_NO_MEMORY = 1, MOVIE_SCENE_REFUSED = 2;
constexpr u32 MOVIE_ATTACHED = 0, MOVIE_ATTACH_NOT_READY = 1, MOVIE_ATTACH_NO_MEMORY = 2;
constexpr u32 MOVIE_CALL_DONE = 0, MOVIE_CALL_NOT_READY = 1, MOVIE_CALL_FAILED = 2;

constexpr GuardedFunction MOVIE_SCENE_EXISTS = {
    "movie scene lookup", 0x22A0140, {0xEB, 0x06, 'M', 'S', 'C', 'N', 'Q', 'Y'}};
constexpr GuardedFunction MOVIE_LOAD = {
    "movie loader", 0x22A0580, {0xEB, 0x06, 'M', 'L', 'O', 'A', 'D', 'R'}};
constexpr GuardedFunction MOVIE_TAKE_SLOT = {
    "movie slot", 0x22A07C0, {0xEB, 0x06, 'M', 'S', 'L', 'O', 'T', 'T'}};
constexpr GuardedFunction MOVIE_CREATE_INSTANCE = {
    "movie instance", 0x22A0A20, {0xEB, 0x06, 'M', 'I', 'N', 'S', 'T', 'C'}};
constexpr GuardedFunction MOVIE_CREATE_SCENE = {
    "movie scene", 0x22A0D60, {0xEB, 0x06, 'M', 'S', 'C', 'N', 'C', 'R'}};
constexpr GuardedFunction MOVIE_IS_READY = {
    "movie readiness", 0x22A1030, {0xEB, 0x06, 'M', 'R', 'E', 'A', 'D', 'Y'}};
constexpr GuardedFunction MOVIE_ATTACH = {
    "movie attach", 0x22A12B0, {0xEB, 0x06, 'M', 'A', 'T', 'T', 'C', 'H'}};
constexpr GuardedFunction MOVIE_INVOKE = {
    "movie root call", 0x22A1640, {0xEB, 0x06, 'M', 'I', 'N', 'V', 'O', 'K'}};
constexpr GuardedFunction MOVIE_REMOVE_SCENE = {
    "movie scene removal", 0x22A1900, {0xEB, 0x06, 'M', 'S', 'C', 'N', 'R', 'M'}};
constexpr const GuardedFunction* MOVIE_STORE_FUNCTIONS[] = {
    &MOVIE_SCENE_EXISTS, &MOVIE_LOAD,   &MOVIE_TAKE_SLOT, &MOVIE_CREATE_INSTANCE, &MOVIE_CREATE_SCENE,
    &MOVIE_IS_READY,     &MOVIE_ATTACH, &MOVIE_INVOKE,    &MOVIE_REMOVE_SCENE,
};

using MovieSceneExistsFn = bool(ZK_WINAPI*)(MovieStoreObject* store, u32 scene_id);
// The movie from its file bytes under a name, or null when the loader refuses them.
using MovieLoadFn = void*(ZK_WINAPI*)(u64 loader, const char* name, const u8* bytes, u64 size);
// The slot taken for the movie, or -1 when none is free.
using MovieTakeSlotFn = i32(ZK_WINAPI*)(MovieStoreObject* store, void* movie);
// A new instance of the movie with this viewport, or null (out of memory).
using MovieCreateInstanceFn = void*(ZK_WINAPI*)(MovieStoreObject* store, void* movie, u32 width,
                                                u32 height);
using MovieCreateSceneFn = u32(ZK_WINAPI*)(MovieStoreObject* store, u32 scene_id, void* instance);
using MovieIsReadyFn = bool(ZK_WINAPI*)(void* instance);
using MovieAttachFn = u32(ZK_WINAPI*)(MovieStoreObject* store, void* instance);
// Calls a function of the movie by its path ("root.zelkor_set").
using MovieInvokeFn = u32(ZK_WINAPI*)(void* instance, const char* path, const MovieValueRecord* args,
                                      u32 count);
using MovieRemoveSceneFn = void(ZK_WINAPI*)(MovieStoreObject* store, u32 scene_id);

// [SECTION] Timecycle modifiers and data files (guarded) ---------------------------
// The clean frame hands the game a modifier file from memory and sets its
// modifiers by name. The game names an in-memory buffer as a memory-file
// path, its data-file loader accepts that path and loads a data-file entry
// (the entry stays the game's until it is handed back to the unloader), and
// the timecycle-modifier table answers whether a modifier of a name hash
// exists. The table object is the game's (null until the game built it).
constexpr GuardedFunction MEMORY_FILE_NAME = {
    "memory file name", 0x1A41F30, {0xEB, 0x06, 'M', 'E', 'M', 'N', 'A', 'M'}};
constexpr GuardedFunction DATA_FILE_LOADER = {
    "data-file loader", 0x1C0E2A0, {0xEB, 0x06, 'D', 'F', 'L', 'O', 'D', 'R'}};
constexpr GuardedFunction DATA_FILE_ACCEPTS = {
    "data-file accept", 0x1C0E4D0, {0xEB, 0x06, 'D', 'F', 'A', 'C', 'P', 'T'}};
constexpr GuardedFunction DATA_FILE_LOAD = {
    "data-file load", 0x1C0E7E0, {0xEB, 0x06, 'D', 'F', 'L', 'O', 'A', 'D'}};
constexpr GuardedFunction DATA_FILE_UNLOAD = {
    "data-file unload", 0x1C0EB10, {0xEB, 0x06, 'D', 'F', 'U', 'N', 'L', 'D'}};
constexpr GuardedFunction STRING_HASH = {
    "string hash", 0x12B6F40, {0xEB, 0x06, 'S', 'T', 'R', 'H', 'S', 'H'}};
constexpr GuardedFunction TIMECYCLE_FIND_MODIFIER = {
    "timecycle modifier lookup", 0x2A5C6E0, {0xEB, 0x06, 'T', 'C', 'M', 'O', 'D', 'X'}};
constexpr u32 TIMECYCLE_MODIFIER_TABLE = 0x9F3B2D0;  // pointer to the game's modifier table

constexpr u32 MEMORY_FILE_PATH_SIZE = 160;  // bytes the naming may write, its NUL included
constexpr u32 DATA_FILE_TIMECYCLE_MODIFIERS = 25;  // data-file type of a modifier file

// A data-file entry: zeroed, 16-byte aligned, the path (NUL-terminated) at
// 0 and the file's type at 144.
struct alignas(16) DataFileEntry {
  char path[128];        // 0: at most 127 bytes and a NUL
  u8 unused_128[16];     // 128
  u32 type;              // 144: DATA_FILE_TIMECYCLE_MODIFIERS
  u8 unused_148[108];    // 148
};
ZK_CHECK_SIZE(DataFileEntry, 256);
ZK_CHECK_ALIGN(DataFileEntry, 16);
ZK_CHECK_OFFSET(DataFileEntry, type, 144);

// Writes the NUL-terminated path of `size` bytes at `bytes`, known to the
// game's file layer by `name`, into `out` (at most `out_size` bytes). The
// buffer must stay where it is for as long as the game may read the file.
using MemoryFileNameFn = void(ZK_WINAPI*)(char* out, u32 out_size, const void* bytes, u32 size,
                                          const char* name);
using DataFileLoaderFn = void*(ZK_WINAPI*)();  // the loader object, or null
using DataFileAcceptsFn = bool(ZK_WINAPI*)(void* loader, const char* path);
using DataFileLoadFn = bool(ZK_WINAPI*)(void* loader, DataFileEntry* entry);
using DataFileUnloadFn = void(ZK_WINAPI*)(void* loader, DataFileEntry* entry);
using StringHashFn = u32(ZK_WINAPI*)(const char* text);
// The modifier's index in the table, or a negative value when it has none.
using TimecycleFindModifierFn = i32(ZK_WINAPI*)(void* table, u32 name_hash);

// [SECTION] Player utilities (guarded) ---------------------------------------------
// The game functions the framework's player utilities (zelkor/player_utilities.h)
// call beyond the natives, all in this one table. They take the local
// player's ped by its address (the pointer at PLAYER_PED, checked) and
// vehicles by their script handle. Their places and calling shapes are our
// profile's: the harness answers them, the real game has not been tried.
constexpr GuardedFunction PED_SET_INVINCIBLE = {
    "ped invincibility", 0x2A43100, {0xEB, 0x06, 'P', 'D', 'I', 'N', 'V', 'C'}};
constexpr GuardedFunction PED_SET_WEAPON_SLOTS = {
    "weapon-slot limit", 0x2A43180, {0xEB, 0x06, 'W', 'P', 'S', 'L', 'O', 'T'}};
constexpr GuardedFunction PED_PLACE = {
    "ped placement", 0x2A43200, {0xEB, 0x06, 'P', 'D', 'P', 'L', 'A', 'C'}};
constexpr GuardedFunction GROUND_PROBE = {
    "ground probe", 0x2A43280, {0xEB, 0x06, 'G', 'R', 'N', 'D', 'P', 'R'}};
constexpr GuardedFunction NEAREST_VEHICLE = {
    "nearest vehicle", 0x2A43300, {0xEB, 0x06, 'V', 'E', 'H', 'N', 'E', 'R'}};
constexpr GuardedFunction PED_SEAT_IN_VEHICLE = {
    "ped seating", 0x2A43380, {0xEB, 0x06, 'P', 'D', 'S', 'E', 'A', 'T'}};
constexpr GuardedFunction PED_DRAW_WEAPON = {
    "weapon draw", 0x2A43400, {0xEB, 0x06, 'W', 'P', 'D', 'R', 'A', 'W'}};
constexpr const GuardedFunction* PLAYER_UTILITY_FUNCTIONS[] = {
    &PED_SET_INVINCIBLE, &PED_SET_WEAPON_SLOTS, &PED_PLACE,       &GROUND_PROBE,
    &NEAREST_VEHICLE,    &PED_SEAT_IN_VEHICLE,  &PED_DRAW_WEAPON,
};

// (ped, on): the ped takes no damage while on; the answer is whether it was on.
using PedSetInvincibleFn = bool(ZK_WINAPI*)(void* ped, bool on);
// (ped, slots): the ped carries at most `slots` weapons, 0 for the game's own
// rule; the answer is the limit it replaced.
using PedSetWeaponSlotsFn = u32(ZK_WINAPI*)(void* ped, u32 slots);
// (ped, x, y, z): the ped stands there at once; the world streams in around it.
using PedPlaceFn = void(ZK_WINAPI*)(void* ped, f32 x, f32 y, f32 z);
// (x, y, from z, out z): the first ground below `from z` at (x, y), false while
// the ground there is not loaded (or there is none).
using GroundProbeFn = bool(ZK_WINAPI*)(f32 x, f32 y, f32 from_z, f32* ground_z);
// (x, y, z, radius): the handle of the nearest vehicle within the radius, or 0.
using NearestVehicleFn = i32(ZK_WINAPI*)(f32 x, f32 y, f32 z, f32 radius);
// (ped, vehicle, seat): the ped sits in the seat (-1 the driver's, passengers
// from 0); false when the game refuses.
using PedSeatInVehicleFn = bool(ZK_WINAPI*)(void* ped, i32 vehicle, i32 seat);
// (ped, weapon hash): the ped holds the weapon in its hands; false when it
// does not carry one of that hash.
using PedDrawWeaponFn = bool(ZK_WINAPI*)(void* ped, u32 weapon_hash);

// Seats are SEAT_DRIVER, then passengers from 0 (the natives above).
// PED_APPLY_OUTFIT_REQUEST (ped handle, outfit hash): a request id, 0 when
// refused; OUTFIT_REQUEST_IS_LOADED (request id): true once the outfit is on.
// Weapon and outfit names are hashed with STRING_HASH.

// [SECTION] Places and their signatures -------------------------------------------
// Every place above that the library reaches through game_base, with the
// feature that is off without it and its signature: the code by which a
// build other than the supported one shows where it keeps the place.
//
// Signature text: two hex digits a byte, ?? for any byte, blanks between.
// "<?? ?? ?? ??>" marks a 32-bit displacement relative to the byte after it;
// its target is the place (a data place, or a function reached through a
// call or jump). Without it the place is where the match begins. A
// signature has at most SIGNATURE_MAX bytes and at least
// SIGNATURE_MIN_FIXED that are not ??. game_places.txt may replace one
// (engine/game_places.h); they are tested only against the harness's builds.
//
// A function's signature is its first code bytes and the body's shape (the
// jump's target a wildcard); a data place's is the code referring to it
// ("Code shapes"). The search looks near `reference` (where the supported
// build has that code) first, then through every code section; a match
// counts only when what it leads to passes the check of its kind: a
// function shows its first code bytes, a data place lies inside the image,
// 8-byte aligned and readable.
constexpr u32 SIGNATURE_MAX = 64;
constexpr u32 SIGNATURE_MIN_FIXED = 4;

// The features the places belong to, as the start-up report names them.
constexpr const char* FEATURE_NOTICE_BOX = "notice box";
constexpr const char* FEATURE_SOUNDS = "front-end sounds";
constexpr const char* FEATURE_KEY_STATE = "game key state";
constexpr const char* FEATURE_PLAYER = "player";
constexpr const char* FEATURE_ENTITY_HANDLES = "entity handles";
constexpr const char* FEATURE_GAME_PADS = "game pads";
constexpr const char* FEATURE_GAME_LANGUAGE = "game language";
constexpr const char* FEATURE_MENU_MOVIE = "menu movie";
constexpr const char* FEATURE_CLEAN_FRAME = "clean frame";
constexpr const char* FEATURE_PLAYER_CONTROLS = "player's controls";
constexpr const char* FEATURE_NATIVES = "natives";
constexpr const char* FEATURE_PLAYER_UTILITIES = "player utilities";

enum class PlaceKind : u8 { Function, Data };

struct GamePlace {
  const char* name;       // in the log and in game_places.txt
  const char* feature;    // what is off without it
  PlaceKind kind;
  u32 offset;             // supported build: the function, or the data
  u32 reference;          // supported build: where the code its signature matches begins
  const u8* code;         // functions: the first code bytes a found one must show
  u8 code_length;
  const char* signature;
};

constexpr GamePlace function_place(const char* feature, const GuardedFunction& f, const char* signature) {
  return GamePlace{f.name, feature, PlaceKind::Function, f.offset, f.offset, f.code, 8, signature};
}
constexpr GamePlace routine_place(const char* feature, const CheckedRoutine& r, const char* signature) {
  return GamePlace{r.name, feature, PlaceKind::Function, r.offset, r.offset, r.code, r.length, signature};
}
constexpr GamePlace data_place(const char* feature, const DataReference& r, const char* signature) {
  return GamePlace{r.name, feature, PlaceKind::Data, r.data, r.offset, r.code, 8, signature};
}

// The code referring to each data place in the supported build.
constexpr DataReference NOTICE_BOX_REFERENCE = {
    "notice box", NOTICE_OBJECT, 0x225D3C0, {0xEB, 0x06, 'N', 'O', 'T', 'B', 'O', 'X'}};
constexpr DataReference KEY_STATE_ARRAYS_REFERENCE = {
    "key state arrays", KEY_STATE_ARRAYS, 0x2B10400, {0xEB, 0x06, 'K', 'E', 'Y', 'A', 'R', 'R'}};
constexpr DataReference KEY_STATE_COUNTER_REFERENCE = {
    "key state counter", KEY_STATE_COUNTER, 0x2B10440, {0xEB, 0x06, 'K', 'E', 'Y', 'C', 'N', 'T'}};
constexpr DataReference GAME_PADS_REFERENCE = {
    "game pad slots", GAME_PADS, 0x2B10480, {0xEB, 0x06, 'G', 'A', 'M', 'P', 'A', 'D'}};
constexpr DataReference PLAYER_REFERENCE = {
    "player", PLAYER_POINTER, 0x2A42030, {0xEB, 0x06, 'P', 'L', 'A', 'Y', 'E', 'R'}};
constexpr DataReference POOL_REFERENCES[POOL_KIND_COUNT] = {
    {"entity pool 0", ENTITY_POOLS[0], 0x2B20000, {0xEB, 0x06, 'P', 'O', 'O', 'L', '_', '0'}},
    {"entity pool 1", ENTITY_POOLS[1], 0x2B20040, {0xEB, 0x06, 'P', 'O', 'O', 'L', '_', '1'}},
    {"entity pool 2", ENTITY_POOLS[2], 0x2B20080, {0xEB, 0x06, 'P', 'O', 'O', 'L', '_', '2'}},
    {"entity pool 3", ENTITY_POOLS[3], 0x2B200C0, {0xEB, 0x06, 'P', 'O', 'O', 'L', '_', '3'}},
    {"entity pool 4", ENTITY_POOLS[4], 0x2B20100, {0xEB, 0x06, 'P', 'O', 'O', 'L', '_', '4'}},
};
constexpr DataReference CONTROLS_TABLE_REFERENCE = {
    "controls table", CONTROLS_TABLE, 0x2A42B10, {0xEB, 0x06, 'C', 'T', 'L', 'T', 'B', 'L'}};
constexpr DataReference LANGUAGE_TABLE_REFERENCE = {
    "language table", LANGUAGE_TABLE, 0x1F4C3A0, {0xEB, 0x06, 'L', 'N', 'G', 'T', 'A', 'B'}};
constexpr DataReference GAME_SETTINGS_REFERENCE = {
    "settings object", GAME_SETTINGS, 0x1F51E40, {0xEB, 0x06, 'S', 'E', 'T', 'O', 'B', 'J'}};
constexpr DataReference MOVIE_STORE_REFERENCE = {
    "movie store", MOVIE_STORE, 0x22A1A00, {0xEB, 0x06, 'M', 'V', 'S', 'T', 'O', 'R'}};
constexpr DataReference TIMECYCLE_TABLE_REFERENCE = {
    "timecycle modifier table", TIMECYCLE_MODIFIER_TABLE, 0x2A5C7E0,
    {0xEB, 0x06, 'T', 'C', 'M', 'T', 'A', 'B'}};
constexpr DataReference NATIVE_REGISTRATION_REFERENCE = {
    "native registration", NATIVE_REGISTRATION, 0x3B80000, {0xEB, 0x06, 'N', 'A', 'T', 'R', 'E', 'G'}};

// The body every function's signature ends with: mov rax, <any>; jmp rax;
// and the end of every data place's: lea rax, [rip + <displacement>].
#define ZK_BODY " 48 B8 ?? ?? ?? ?? ?? ?? ?? ?? FF E0"
// (The last ? is escaped: "??>" would be a trigraph to the compiler.)
#define ZK_LEA " 48 8D 05 <?? ?? ?? ?\?>"
constexpr GamePlace PLACES[] = {
    data_place(FEATURE_NOTICE_BOX, NOTICE_BOX_REFERENCE, "EB 06 4E 4F 54 42 4F 58" ZK_LEA),
    function_place(FEATURE_NOTICE_BOX, NOTICE_SHOW, "EB 06 4E 4F 54 53 48 57" ZK_BODY),
    function_place(FEATURE_NOTICE_BOX, NOTICE_SHOW_FOR, "EB 06 4E 4F 54 46 4F 52" ZK_BODY),
    function_place(FEATURE_NOTICE_BOX, NOTICE_CLEAR, "EB 06 4E 4F 54 43 4C 52" ZK_BODY),
    function_place(FEATURE_SOUNDS, SOUND_SET_FOR_HASH, "EB 06 53 4E 44 53 45 54" ZK_BODY),
    function_place(FEATURE_SOUNDS, SOUND_IN_SET, "EB 06 53 4E 44 46 4E 44" ZK_BODY),
    function_place(FEATURE_SOUNDS, SOUND_PLAY_FRONTEND, "EB 06 53 4E 44 50 4C 59" ZK_BODY),
    data_place(FEATURE_KEY_STATE, KEY_STATE_ARRAYS_REFERENCE, "EB 06 4B 45 59 41 52 52" ZK_LEA),
    data_place(FEATURE_KEY_STATE, KEY_STATE_COUNTER_REFERENCE, "EB 06 4B 45 59 43 4E 54" ZK_LEA),
    data_place(FEATURE_PLAYER, PLAYER_REFERENCE, "EB 06 50 4C 41 59 45 52" ZK_LEA),
    data_place(FEATURE_ENTITY_HANDLES, POOL_REFERENCES[0], "EB 06 50 4F 4F 4C 5F 30" ZK_LEA),
    data_place(FEATURE_ENTITY_HANDLES, POOL_REFERENCES[1], "EB 06 50 4F 4F 4C 5F 31" ZK_LEA),
    data_place(FEATURE_ENTITY_HANDLES, POOL_REFERENCES[2], "EB 06 50 4F 4F 4C 5F 32" ZK_LEA),
    data_place(FEATURE_ENTITY_HANDLES, POOL_REFERENCES[3], "EB 06 50 4F 4F 4C 5F 33" ZK_LEA),
    data_place(FEATURE_ENTITY_HANDLES, POOL_REFERENCES[4], "EB 06 50 4F 4F 4C 5F 34" ZK_LEA),
    data_place(FEATURE_GAME_PADS, GAME_PADS_REFERENCE, "EB 06 47 41 4D 50 41 44" ZK_LEA),
    function_place(FEATURE_GAME_LANGUAGE, LANGUAGE_TABLE_BUILD, "EB 06 4C 4E 47 54 42 4C" ZK_BODY),
    function_place(FEATURE_GAME_LANGUAGE, SETTINGS_CURRENT, "EB 06 53 45 54 43 55 52" ZK_BODY),
    function_place(FEATURE_GAME_LANGUAGE, SETTINGS_APPLY, "EB 06 53 45 54 41 50 4C" ZK_BODY),
    data_place(FEATURE_GAME_LANGUAGE, LANGUAGE_TABLE_REFERENCE, "EB 06 4C 4E 47 54 41 42" ZK_LEA),
    data_place(FEATURE_GAME_LANGUAGE, GAME_SETTINGS_REFERENCE, "EB 06 53 45 54 4F 42 4A" ZK_LEA),
    data_place(FEATURE_MENU_MOVIE, MOVIE_STORE_REFERENCE, "EB 06 4D 56 53 54 4F 52" ZK_LEA),
    function_place(FEATURE_MENU_MOVIE, MOVIE_SCENE_EXISTS, "EB 06 4D 53 43 4E 51 59" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_LOAD, "EB 06 4D 4C 4F 41 44 52" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_TAKE_SLOT, "EB 06 4D 53 4C 4F 54 54" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_CREATE_INSTANCE, "EB 06 4D 49 4E 53 54 43" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_CREATE_SCENE, "EB 06 4D 53 43 4E 43 52" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_IS_READY, "EB 06 4D 52 45 41 44 59" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_ATTACH, "EB 06 4D 41 54 54 43 48" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_INVOKE, "EB 06 4D 49 4E 56 4F 4B" ZK_BODY),
    function_place(FEATURE_MENU_MOVIE, MOVIE_REMOVE_SCENE, "EB 06 4D 53 43 4E 52 4D" ZK_BODY),
    function_place(FEATURE_CLEAN_FRAME, MEMORY_FILE_NAME, "EB 06 4D 45 4D 4E 41 4D" ZK_BODY),
    function_place(FEATURE_CLEAN_FRAME, DATA_FILE_LOADER, "EB 06 44 46 4C 4F 44 52" ZK_BODY),
    function_place(FEATURE_CLEAN_FRAME, DATA_FILE_ACCEPTS, "EB 06 44 46 41 43 50 54" ZK_BODY),
    function_place(FEATURE_CLEAN_FRAME, DATA_FILE_LOAD, "EB 06 44 46 4C 4F 41 44" ZK_BODY),
    function_place(FEATURE_CLEAN_FRAME, DATA_FILE_UNLOAD, "EB 06 44 46 55 4E 4C 44" ZK_BODY),
    function_place(FEATURE_CLEAN_FRAME, STRING_HASH, "EB 06 53 54 52 48 53 48" ZK_BODY),
    function_place(FEATURE_CLEAN_FRAME, TIMECYCLE_FIND_MODIFIER, "EB 06 54 43 4D 4F 44 58" ZK_BODY),
    data_place(FEATURE_CLEAN_FRAME, TIMECYCLE_TABLE_REFERENCE, "EB 06 54 43 4D 54 41 42" ZK_LEA),
    routine_place(FEATURE_PLAYER_CONTROLS, PLAYER_CONTROLS, "EB 0B 50 4C 41 59 45 52 43 54 52 4C 53" ZK_BODY),
    routine_place(FEATURE_PLAYER_CONTROLS, CONTROLS_DISABLE_ALL_FOR,
                  "EB 0C 44 49 53 41 42 4C 45 43 54 52 4C 53" ZK_BODY),
    data_place(FEATURE_PLAYER_CONTROLS, CONTROLS_TABLE_REFERENCE, "EB 06 43 54 4C 54 42 4C" ZK_LEA),
    data_place(FEATURE_NATIVES, NATIVE_REGISTRATION_REFERENCE, "EB 06 4E 41 54 52 45 47" ZK_LEA),
    function_place(FEATURE_PLAYER_UTILITIES, PED_SET_INVINCIBLE, "EB 06 50 44 49 4E 56 43" ZK_BODY),
    function_place(FEATURE_PLAYER_UTILITIES, PED_SET_WEAPON_SLOTS, "EB 06 57 50 53 4C 4F 54" ZK_BODY),
    function_place(FEATURE_PLAYER_UTILITIES, PED_PLACE, "EB 06 50 44 50 4C 41 43" ZK_BODY),
    function_place(FEATURE_PLAYER_UTILITIES, GROUND_PROBE, "EB 06 47 52 4E 44 50 52" ZK_BODY),
    function_place(FEATURE_PLAYER_UTILITIES, NEAREST_VEHICLE, "EB 06 56 45 48 4E 45 52" ZK_BODY),
    function_place(FEATURE_PLAYER_UTILITIES, PED_SEAT_IN_VEHICLE, "EB 06 50 44 53 45 41 54" ZK_BODY),
    function_place(FEATURE_PLAYER_UTILITIES, PED_DRAW_WEAPON, "EB 06 57 50 44 52 41 57" ZK_BODY),
};
#undef ZK_BODY
#undef ZK_LEA
constexpr u32 PLACE_COUNT = sizeof(PLACES) / sizeof(PLACES[0]);

// The features in the order the report names them.
constexpr const char* FEATURES[] = {
    FEATURE_NOTICE_BOX,  FEATURE_SOUNDS,        FEATURE_KEY_STATE,   FEATURE_PLAYER,
    FEATURE_ENTITY_HANDLES, FEATURE_GAME_PADS,  FEATURE_GAME_LANGUAGE, FEATURE_MENU_MOVIE,
    FEATURE_CLEAN_FRAME, FEATURE_PLAYER_CONTROLS, FEATURE_NATIVES, FEATURE_PLAYER_UTILITIES,
};

}  // namespace zelkor::game
