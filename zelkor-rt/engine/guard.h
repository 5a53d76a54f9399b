// The game-profile guard. A game function whose place only our profile
// defines (engine/game_profile.h, "Profile places (guarded)") is never called
// blind: before the first call its first eight code bytes are compared with
// the profile's, after checking that the memory is there to be read. The
// answer is remembered; a mismatch or unreadable memory switches the feature
// off with one log line, and the feature takes its failure path instead of a
// jump into unknown code. On a build other than the supported one the place
// is the one its signature found (engine/game_places.h); a place that build
// lacks switches the feature off without a line of its own (the start-up
// report has it), and nothing is decided before the places are known.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

// One per guarded feature, in a zero-initialised static (0: not checked yet).
struct GameGuard {
  u8 state;  // 0 not checked, 1 matches, 2 off
};

// Checks every function of the feature once; true when all of them match.
// `feature` names what goes off in the log line.
bool game_guard_check(GameGuard& guard, Str feature, const game::GuardedFunction* const* functions,
                      usize count);
template <usize N>
bool game_guard_check(GameGuard& guard, Str feature,
                      const game::GuardedFunction* const (&functions)[N]) {
  return game_guard_check(guard, feature, functions, N);
}

// Whether the function's first eight code bytes are the profile's, without
// a log line or a remembered answer (for features that report a build
// mismatch in words of their own).
bool game_code_matches(const game::GuardedFunction& function);
// The same for the first `length` bytes of code at game_base + offset: the
// code present as game_code_present says, all `length` bytes readable and
// equal to `code`.
bool game_code_matches(u32 offset, const u8* code, usize length);

// The address of a guarded function (game_base + offset on the supported
// build, the place found on another; 0 when there is none); only meaningful
// after its guard said yes.
u64 guarded_address(const game::GuardedFunction& function);

// Whether `size` bytes at `address` are committed, readable memory (the
// memory query of the system function resolver). Unknown counts as no.
bool game_memory_readable(u64 address, usize size);

// The pointer stored at `cell`, when the cell can be read and the pointer
// passes the game pointer check; 0 otherwise.
u64 follow_game_pointer(u64 cell);

// A copy of a value in game memory the caller has checked.
template <typename T>
T load_game(u64 address) {
  T value;
  mem_copy(&value, reinterpret_cast<const void*>(address), sizeof(T));
  return value;
}

// Whether a function can be there at `address`: committed memory that may be
// executed and read, whose first eight bytes are not all zero (zero-filled
// memory is never the start of a function).
bool game_code_present(u64 address);

}  // namespace zelkor
