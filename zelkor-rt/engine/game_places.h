// Where the running game build keeps the places of the game profile.
//
// The supported build (timestamp 0x6af783d4) keeps every place at the
// profile's offset, and nothing is searched. Any other build has its places
// found by their code, once per load of the library: what
// mods\{mod id}\game_places.txt remembers of this build is checked again (its
// signature still matches where it did, and leads to a place that passes its
// check), everything else is searched for (near where the supported build
// has it, then through every code section, at most SEARCH_BUDGET_MS), the
// natives are looked up by hash in the game's native registration, and the
// file is written back. One block of "game: " lines reports the build, each
// place found elsewhere, and which features are on and which off. A feature
// is off only when one of its places is gone; nothing is called that was not
// found and checked. On the supported build the block is short: the build,
// each feature off because a place's guard fails there (its code differs or
// cannot be read), and the features on; nothing is searched or written.
//
// Every reader of game memory asks here for the address of its place; a
// place that is not known (gone, or not searched yet) has none.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

constexpr u64 SEARCH_BUDGET_MS = 100;   // the search stops there; what is left counts as not searched
constexpr u64 NEAR_WINDOW = 0x100000;   // bytes either side of the expected place searched first

// Whether the running game is the supported build (by its timestamp).
bool supported_game_build();

// Finds the places of a build other than the supported one (on the supported
// build, checks them where they are) and writes the report, on the game
// thread: called by the start-up (or the first tick on the home thread after
// an early start). Once per load; later calls do nothing. Without a mod id
// nothing is remembered.
void game_places_start(Str mod_id);
// Whether the places are known: always on the supported build, and after
// game_places_start on another.
bool game_places_known();

// The address where the running build keeps what the supported build keeps
// at game_base + profile_offset (a place of game::PLACES; on the supported
// build any offset), or 0: no game image, another build whose places are not
// known yet, or a place this build lacks.
u64 game_place_address(u32 profile_offset);
// On another build: the place was searched for (or remembered as searched)
// and is not there. Never on the supported build.
bool game_place_gone(u32 profile_offset);

// The handler of a native: game_base plus its fixed offset on the supported
// build; on another, the handler the native registration gives for its hash
// once it showed the native's first bytes (0 when not, or not known yet).
u64 native_handler_address(const game::NativeInfo& native);

}  // namespace zelkor
