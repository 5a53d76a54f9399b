// The game builds the harness plays, and the code shapes of the game profile
// written into an image of one of them. Nothing here calls Windows: the
// native tests and benchmarks build the same images in their own memory.
//
//   supported  every place at the profile's offset (timestamp 0x6af783d4)
//   moved      a game update: another timestamp, every place and native
//              handler at another offset (the menu movie's code 20 MB away,
//              beyond the near search), the import cells moved too
//   broken     the moved build without some places: the front-end sound
//              player, the reference to the game pad slots and the native
//              GET_CLOCK_MINUTES
//
// Every build's image has PE headers (timestamp, size, a code section, an
// import table with the import cells and gameinput.dll), the code referring
// to each data place, and the native registration.
//
// Sections:
//   [SECTION] Builds
//   [SECTION] Writing an image
#pragma once

#include <string>

#include "zelkor-rt/engine/game_profile.h"

namespace zk_harness {

using zelkor::u16;
using zelkor::u32;
using zelkor::u64;
using zelkor::u8;

// [SECTION] Builds ------------------------------------------------------------------
enum class GameBuild { Supported, Moved, Broken };

constexpr u32 MOVED_BUILD_TIMESTAMP = 0x6b1f0a2c;

// The image's sections (offsets from the base).
constexpr u32 CODE_SECTION = 0x1000;
constexpr u32 CODE_SECTION_END = 0x5000000;
constexpr u32 READ_ONLY_SECTION_END = 0x7000000;

const char* game_build_name(GameBuild build);  // "supported", "moved", "broken"
bool parse_game_build(const std::string& name, GameBuild& out);
u32 game_build_timestamp(GameBuild build);

// Where the build keeps what the supported build keeps at `profile_offset`
// (a place, a native's handler, an import cell, a data cell).
u32 build_offset(GameBuild build, u32 profile_offset);
// Whether the build has the function or the reference to the data place at
// `profile_offset` (false: the broken build lacks it).
bool build_has_place(GameBuild build, u32 profile_offset);
bool build_has_native(GameBuild build, u64 hash);

// [SECTION] Writing an image ------------------------------------------------------------
// `image` is game::IMAGE_SIZE bytes, zero where nothing was written.

// MZ and PE headers with the build's timestamp and size, the three sections
// and the import directory: gameinput.dll by ordinal 1 (its cell at
// GAMEINPUT_IMPORT_CELL, left 0), and the twelve import cells by name, at
// the build's offsets, grouped by the module the profile names them under.
// The cells' values are the caller's to write.
constexpr u32 GAMEINPUT_IMPORT_CELL = 0x700;
void write_image_headers(u8* image, GameBuild build);

// A function in the guard shape at the build's place: its first code bytes,
// then mov rax, target; jmp rax. Nothing when the build lacks the place.
// Returns where it went (0 for nowhere).
u32 write_function(u8* image, GameBuild build, u32 profile_offset, const u8* code, u32 length,
                   const void* target);
u32 write_guarded(u8* image, GameBuild build, const zelkor::game::GuardedFunction& function,
                  const void* target);
u32 write_routine(u8* image, GameBuild build, const zelkor::game::CheckedRoutine& routine,
                  const void* target);
// A native's handler: its first bytes (the instruction loading its hash
// among them), then the jump. Nothing when the build lacks the native.
u32 write_native(u8* image, GameBuild build, const zelkor::game::NativeInfo& native,
                 const void* target);
// The code referring to every data place (game_profile.h, "Code shapes"),
// at the build's offsets, leading to the build's places.
void write_data_references(u8* image, GameBuild build);
// The native registration at the build's place, its entries right after it:
// every native the build has, by hash and handler address; in the moved and
// broken builds first a decoy entry for GET_GAME_TIMER whose handler is
// another native's (its first bytes give it away).
void write_native_registration(u8* image, GameBuild build);

}  // namespace zk_harness
