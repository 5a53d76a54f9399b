/*
 * Reads the local player and the clock from the running game. The player pointer leads to the
 * player object and that to the ped, whose fields are then loaded at profile offsets. The clock
 * comes from native calls instead.
 */
#include "zelkor-rt/engine/player.h"

#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {

bool game_player_exists() {
  u64 address = game_place_address(game::PLAYER_POINTER);
  if (address == 0) return false;
  // Read afresh at every call: the game sets and clears the pointer.
  auto* cell = reinterpret_cast<void* const volatile*>(address);
  return *cell != nullptr;
}

u64 game_player_ped() {
  u64 cell = game_place_address(game::PLAYER_POINTER);
  if (cell == 0) return 0;
  u64 player = follow_game_pointer(cell);
  if (player == 0) return 0;
  u64 ped = follow_game_pointer(player + game::PLAYER_PED);
  // This one check covers the first PED_MIN_SIZE bytes, so read_player_from_game loads its fields
  // without testing each.
  if (ped == 0 || !game_memory_readable(ped, game::PED_MIN_SIZE)) return 0;
  return ped;
}

PlayerReading read_player_from_game() {
  PlayerReading reading;
  u64 ped = game_player_ped();
  if (ped == 0) return reading;
  reading.has_character = true;
  reading.has_model = true;
  reading.model = load_game<u64>(ped + game::PED_MODEL_ID);
  reading.has_position = true;
  reading.x = load_game<f32>(ped + game::PED_POSITION);
  reading.y = load_game<f32>(ped + game::PED_POSITION + 4);
  reading.z = load_game<f32>(ped + game::PED_POSITION + 8);
  reading.has_facing = true;
  reading.facing_x = load_game<f32>(ped + game::PED_FORWARD);
  reading.facing_y = load_game<f32>(ped + game::PED_FORWARD + 4);
  return reading;
}

i32 game_clock_hours() {
  // Without a link game_base() is 0, which fails the check, so no native is called; the 0 returned
  // reads the same as midnight.
  if (!game_pointer_ok(game_base())) return 0;
  return call_no_args(game::GET_CLOCK_HOURS, 1).as_int();
}

i32 game_clock_minutes() {
  if (!game_pointer_ok(game_base())) return 0;
  return call_no_args(game::GET_CLOCK_MINUTES, 1).as_int();
}

}  // namespace zelkor
