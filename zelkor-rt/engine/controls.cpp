/*
 * Holds the game's controls back on two paths: the player's controls object, through two game
 * routines called by address, and each listed action, through a native. The direct path runs only
 * after both routines' bytes match; g_routines keeps that verdict for the load.
 * give_back_game_controls relies on the same verdict to undo the direct path.
 */
#include "zelkor-rt/engine/controls.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

enum RoutineState : u8 { NOT_CHECKED = 0, MATCH = 1, DIFFER = 2 };
ZK_PER_LOAD u8 g_routines;  // per mapping of the library

// A routine another build lacks is off without a line of its own: the
// start-up report names it.
bool routine_matches(const game::CheckedRoutine& routine) {
  bool same = game_code_matches(routine.offset, routine.code, routine.length);
  if (!same && !game_place_gone(routine.offset)) {
    String line = cat("game: ", routine.name, " at +0x");
    u64 address = game_place_address(routine.offset);
    // A resolved address is logged relative to the game base; an unresolved one falls back to the
    // profile's offset.
    append_hex(line, address != 0 ? address - game_base() : routine.offset);
    line.append(" does not match this game build; menus hold the game's controls back by action only");
    log_line(line);
  }
  return same;
}

bool routines_match() {
  // Asked again once another build's places are known.
  if (!game_places_known()) return false;
  // Storing the verdict means a mismatch is logged once, not on every block. The && stops at a
  // first mismatch, so the second routine is then neither checked nor logged.
  if (g_routines == NOT_CHECKED)
    g_routines = routine_matches(game::PLAYER_CONTROLS) &&
                         routine_matches(game::CONTROLS_DISABLE_ALL_FOR)
                     ? MATCH
                     : DIFFER;
  return g_routines == MATCH;
}

// Not below 64 KiB, inside the user address space, 8-byte aligned.
bool plausible(const void* pointer) {
  u64 p = reinterpret_cast<u64>(pointer);
  // For example 0x10008 passes, while 0x1000C fails on alignment.
  return p >= 0x10000 && p < 0x7FFFFFFF0000ull && (p & 7) == 0;
}

// The local player's controls object disabled for `frames` frames.
void disable_player_controls_for(u32 frames) {
  u64 table_address = game_place_address(game::CONTROLS_TABLE);
  u64 first = game_place_address(game::PLAYER_CONTROLS.offset);
  u64 second = game_place_address(game::CONTROLS_DISABLE_ALL_FOR.offset);
  if (table_address == 0 || first == 0 || second == 0) return;
  void* table = reinterpret_cast<void*>(table_address);
  auto player_controls = reinterpret_cast<game::PlayerControlsFn>(first);
  void* controls = player_controls(0, 0, table);
  if (!plausible(controls)) return;
  auto disable_all = reinterpret_cast<game::ControlsDisableAllForFn>(second);
  disable_all(controls, frames, table);
}

}  // namespace

void block_game_controls() {
  u64 base = host_link_present() ? game_base() : 0;
  if (base != 0 && routines_match()) disable_player_controls_for(game::CONTROLS_DISABLE_FRAMES);
  // Runs whatever the direct path did, so a build with differing routines still has these actions
  // disabled.
  for (u32 action : game::CONTROL_ACTIONS) {
    Command command;
    command.push_int(0).push_u32(action).push_bool(true);
    call(game::DISABLE_CONTROL_ACTION, command, 0);
  }
}

bool game_controls_still_held(u64 frames_since_block) {
  // With 120 disable frames, 119 frames after a block still counts as held and 120 does not.
  return frames_since_block < game::CONTROLS_DISABLE_FRAMES;
}

void give_back_game_controls() {
  u64 base = host_link_present() ? game_base() : 0;
  // Reads the stored verdict rather than calling routines_match, so unloading starts no check;
  // without an earlier match nothing is called.
  if (base != 0 && g_routines == MATCH) disable_player_controls_for(0);
}

}  // namespace zelkor
